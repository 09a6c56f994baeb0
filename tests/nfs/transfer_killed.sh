#!/usr/bin/env bash
# A transfer to payroll killed on one workstation of a company directory on a file server
# (mounts.inc: two mounts of one served directory, of the client's kind given), restarted:
#   1. the transfer of every employee runs on mount A and is killed (SIGKILL) with a payroll call
#      noted in its run's journal and not made (another process holds DANE_WE's header lock
#      meanwhile: zasilki_transfer_killed.sh's "noted" moment);
#   2. on a server with mandatory locks (windows) the server then fails every read of the
#      transfer's journals (EIO) and the transfer runs again on mount B: it may send no benefit of
#      the employee whose call is pending, and says so naming him or his journal;
#   3. the transfer runs again on mount B, to its end: payroll's items of every employee equal the
#      sums of the benefits (nothing sent twice, nothing missing) and no journal is left.
# About 15 s. Argument 1: the build directory; argument 2: the client's kind (mounts.inc; 0).
set -euo pipefail
build=$(cd "${1:?usage: transfer_killed.sh BUILD_DIR [KIND]}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cache=${2:-0}

name=nfs_transfer
source "$here/mounts.inc"
source "$here/zasilki_on_mounts.inc"
e2eTools=$here/../e2e/tools
seed=$build/tests/e2e/e2e_benefit_company
[ -x "$seed" ] || fail "$seed not built"
"$seed" "$served/demo" 40 >/dev/null || fail "the company was not made"
# The tables as the server holds them (zasilki_transfer_killed.sh).
tables() { PYTHONPATH="$e2eTools" "$python" "$e2eTools/transfer_tables.py" "$served/demo" "$@"; }
records_of() { od -An -tu4 -j4 -N4 "$served/demo/DANE_WE.dbf" | tr -d ' '; }
journals() { ls "$served/demo" | grep -i '^PRZEKAZ_' || true; }

# Session S starts the transfer of every employee for the payroll month on mount M, up to the
# month's question.
start_transfer() {
  local s=$1
  tm kill-session -t "=$s" 2>/dev/null || true
  start_on "$s" "$work/$2"
  wait_on "$s" "Rejestr zasiłków"
  keys_to "$s" Right
  wait_on "$s" "Przekazanie do płac"
  keys_to "$s" Enter
  wait_on "$s" "Czy chcesz dokonać tego?"
  keys_to "$s" Enter
  wait_on "$s" "Zakres pracowników"
  keys_to "$s" Enter                 # all employees
  wait_on "$s" "Miesiąc"
}
# Waits for the run's end screen (up to 30 s), answering each note of an index rebuilt on the way
# (a kill in a key write leaves the index to be rebuilt) and each message on the way (its screen
# kept in $work/said).
run_ends() {
  : >"$work/said"
  for _ in $(seq 1 600); do
    screen_of "$1" | grep -qF "Operacja została zakończona." && return 0
    if screen_of "$1" | grep -qE "Odbudowano indeksy zbioru|Naciśnij dowolny klawisz"; then
      screen_of "$1" >>"$work/said"
      keys_to "$1" Enter
      sleep 0.2
    fi
    sleep 0.05
  done
  fail "$1's transfer did not end"
}

expected=$(tables expected)
[ "$(wc -w <<<"$expected")" -gt 10 ] || fail "too few benefits to send: $expected"

echo "== 1. the transfer killed on A with a payroll call noted"
start_transfer A a
program=$(pgrep -P "$(tm display-message -p -t "=A:" '#{pane_pid}')" -x zasilki) || fail "A's program was not found"
tables stop "$program" noted-network $(($(records_of) + 5)) "$work/ready" >"$work/landing" &
stopper=$!
for _ in $(seq 1 300); do [ -e "$work/ready" ] && break; sleep 0.01; done
keys_to A Enter                      # the payroll month: the run starts
wait "$stopper" || fail "the program was not stopped with a call noted: $(cat "$work/landing")"
kill -KILL "$program"
read -r where _ <"$work/landing" || true
[ "$where" = noted ] || fail "the program stood at '$where', not with a call noted and not made"
wait_on A "EXIT="
pending=$(PYTHONPATH="$e2eTools" "$python" - "$served/demo" <<'PY'
import glob, sys
for path in glob.glob(sys.argv[1] + '/PRZEKAZ_*.JRN'):
    lines = open(path, 'rb').read().decode('ascii', 'replace').rstrip('\0').split('\n')
    if len(lines) > 1 and lines[0] == 'ZAMIAR':
        print(lines[1].split('\t')[0].strip())
        break
PY
)
[ -n "$pending" ] || fail "no pending call in the journals: $(journals)"
echo "killed with a call of employee $pending pending; journals: $(journals | tr '\n' ' ')"
killed=$(tables payroll)

if [ "$cache" = windows ]; then
  echo "== 2. run again on B while the server fails every read of the journals"
  echo "read PRZEKAZ_* EIO" >"$faults"
  start_transfer B b
  keys_to B Enter
  run_ends B
  said=$(cat "$work/said"; screen_of B)
  rm -f "$faults"
  # Shown for the log only (head may close the pipe early: not a failure).
  grep -E "Liczba|błęd|PRZEKAZ|$pending" <<<"$said" | sed 's/[░║]//g; s/^ */    /; s/ *$//' | head -12 || true
  now=$(tables payroll)
  sent=$(diff <(tr ' ' '\n' <<<"$killed") <(tr ' ' '\n' <<<"$now") | grep -E "^> +$pending:" || true)
  [ -z "$sent" ] || fail "a benefit of employee $pending was sent while his journal could not be read: $sent"
  grep -qE "PRZEKAZ_|(^|[^0-9])$pending([^0-9]|$)" <<<"$said" || fail "the run did not name employee $pending or his journal"
  keys_to B Enter
  tm kill-session -t "=B" 2>/dev/null || true
fi

echo "== 3. run again on B, to its end"
start_transfer B b
keys_to B Enter
run_ends B
summary=$(screen_of B)
grep -E "Liczba|błęd" <<<"$summary" | sed 's/[░║]//g; s/^ */    /; s/ *$//'
got=$(tables payroll)
if [ "$got" != "$expected" ]; then
  diff <(tr ' ' '\n' <<<"$expected") <(tr ' ' '\n' <<<"$got") | head -20
  fail "payroll's items differ from the benefits after the kill (a call sent twice or lost)"
fi
grep -qF "Nie stwierdzono błędów krytycznych!" <<<"$summary" || fail "critical errors in the run after the kill: $(cat "$work/said")"
keys_to B Enter                      # the run ends with its screen
for _ in $(seq 1 300); do screen_of B | grep -qF "Operacja została zakończona." || break; sleep 0.05; done
for _ in $(seq 1 100); do [ -z "$(journals)" ] && break; sleep 0.05; done
[ -z "$(journals)" ] || fail "journals of the transfer were left: $(journals)"
echo "payroll's items equal the benefits; no journal left"
echo "ok"
