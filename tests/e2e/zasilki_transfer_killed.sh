#!/usr/bin/env bash
# End to end: the transfer to payroll of a company with 1200 calculated benefits, killed
# with SIGKILL at several moments while it sends them, restarted and run again each time, and at
# last run to its end. Payroll's input items of every employee (amount K010, current days N010,
# arrears days N008) must then equal the sums of the benefits in NIEOBEC: nothing sent twice,
# nothing missing.
# Each kill comes once a chosen number of new payroll items appeared. The program is then stopped
# (SIGSTOP) at a moment of one of these kinds and killed there:
#   noted  another process holds DANE_WE's header lock, which a new payroll item's append takes,
#          until the program has noted a call that appends one (with the employee's other calls)
#          and made the ones before it: the call is noted in the journal and not made;
#   made   the program is stepped (SIGCONT, SIGSTOP) until payroll holds a call (its item's keys
#          all in) and the benefit record does not have its marks yet: without the journal's
#          settling at the next run that call would be sent twice (a search that does not
#          find such a moment soon kills it wherever it stands);
#   any    wherever it stands once the items appeared, most often in the middle of the last new
#          item's key write (the count goes out before the keys): the next run rebuilds the
#          index and says so.
# Where each kill landed is read from the files while the program stands stopped.
# Argument 1: the build directory.
set -euo pipefail
build=$(cd "${1:?usage: zasilki_transfer_killed.sh BUILD_DIR}" && pwd)
name=zasilki_killed
source "$(dirname "$0")/zasilki_session.inc"
tools=$(cd "$(dirname "$0")/tools" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3) || { echo "FAIL: python3 is needed to read the tables"; exit 1; }
seed="$build/tests/e2e/e2e_benefit_company"
[ -x "$seed" ] || { echo "FAIL: $seed not built"; exit 1; }

"$seed" "$work/demo" 1200 || fail "the company was not made"
company="$work/demo"

# tables payroll: the payroll items of every employee; tables expected: the same sums from
# NIEOBEC. tables stop PID KIND ITEMS READY: once DANE_WE holds ITEMS records, stops the program
# PID at a moment of KIND (see above) and prints where it stands: the kind of pending payroll call
# (noted, made, marked: made with its marks written, none) and "writing" when a table's index
# witnesses a key write in progress. It makes the file READY once it watches.
tables() { PYTHONPATH="$tools" "$python" "$tools/transfer_tables.py" "$company" "$@"; }
# The process id of the program started by the pane's shell $1.
program_of() {
  local p ppid
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = zasilki ] || continue
    read -r _ _ _ ppid _ 2>/dev/null <"$p/stat" || continue
    [ "$ppid" = "$1" ] && { echo "${p#/proc/}"; return 0; }
  done
  return 1
}
records_of() { od -An -tu4 -j4 -N4 "$company/DANE_WE.dbf" | tr -d ' '; }

# Waits (up to 30 s) for the text, answering each note of an index rebuilt on the way.
rebuilt=0
wait_past_rebuilds() {
  for _ in $(seq 1 300); do
    if screen | grep -qF "Odbudowano indeksy zbioru"; then
      rebuilt=$((rebuilt + 1))
      keys Enter
      wait_gone "Odbudowano indeksy zbioru"
    fi
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "waited for '$1'"
}

# The transfer of all employees for the payroll month, up to the month's question.
start_transfer() {
  tm kill-session -t "$session" 2>/dev/null || true
  start_demo
  wait_past_rebuilds "Rejestr zasiłków"
  keys Right
  wait_past_rebuilds "Przekazanie do płac"
  keys Enter
  wait_past_rebuilds "Czy chcesz dokonać tego?"
  keys Enter
  wait_past_rebuilds "Zakres pracowników"
  keys Enter                       # all employees
  wait_past_rebuilds "Miesiąc"
}
wait_file() {
  for _ in $(seq 1 3000); do
    [ -e "$1" ] && return 0
    sleep 0.01
  done
  fail "waited for $1"
}

expected=$(tables expected)
[ "$(wc -w <<<"$expected")" -gt 100 ] || fail "too few benefits to send: $expected"
base=$(records_of)
kills=0
missed=0
declare -A landed=()
for moment in "5 noted" "20 made" "40 any" "60 made" "80 any"; do
  read -r more kind <<<"$moment"
  rm -f "$work/ready"
  start_transfer
  program=$(program_of "$(tm display-message -p -t "$session" '#{pane_pid}')") ||
    fail "the program's process was not found"
  tables stop "$program" "$kind" $((base + more)) "$work/ready" >"$work/landing" &
  stopper=$!
  wait_file "$work/ready"
  keys Enter                       # the payroll month: the run starts
  # Meanwhile the run may first rebuild an index left interrupted and say so.
  while kill -0 "$stopper" 2>/dev/null; do
    if screen | grep -qF "Odbudowano indeksy zbioru"; then
      rebuilt=$((rebuilt + 1))
      keys Enter
      wait_gone "Odbudowano indeksy zbioru"
    fi
    sleep 0.05
  done
  wait "$stopper" || { kill -KILL "$program"; fail "the program was not stopped at a moment of kind $kind"; }
  read -r where writing <"$work/landing" || true
  kill -KILL "$program"
  screen | grep -qF "Operacja została zakończona." && fail "the run ended before it was killed ($more items)"
  case "$where" in odd*) fail "$where" ;; esac
  case "$kind" in
    any) ;;
    made) [ "$where" = made ] || missed=$((missed + 1)) ;;
    *) [ "$where" = "$kind" ] || fail "the program stood at '$where', not at a moment of kind $kind" ;;
  esac
  echo "killed at $more new items ($kind): $where $writing; $rebuilt index rebuilds so far"
  landed[$where]=$((${landed[$where]:-0} + 1))
  [ -z "$writing" ] || landed[writing]=$((${landed[writing]:-0} + 1))
  wait_for "EXIT=137"
  kills=$((kills + 1))
done

# Restarted, the transfer runs to its end with no critical error.
start_transfer
keys Enter
wait_past_rebuilds "Operacja została zakończona."
screen | grep -qF "Nie stwierdzono błędów krytycznych!" || fail "critical errors after $kills kills"
keys Enter
wait_gone "Operacja została zakończona."
leave_program
wait_for "EXIT=0"

got=$(tables payroll)
if [ "$got" != "$expected" ]; then
  diff <(tr ' ' '\n' <<<"$expected") <(tr ' ' '\n' <<<"$got") | head -20
  fail "payroll's items differ from the benefits after $kills kills"
fi
ls "$company" | grep -q '^PRZEKAZ_' && fail "a journal of the transfer was left"
[ "$rebuilt" -ge "${landed[writing]:-0}" ] || fail "an index left behind by a kill in a key write was not rebuilt"
echo "ok ($kills kills: ${landed[noted]:-0} with a payroll call noted and not made," \
  "${landed[made]:-0} with one made and its marks not written, ${landed[marked]:-0} with one marked and its" \
  "journal not settled, ${landed[none]:-0} with none pending; ${landed[writing]:-0} in a key write," \
  "$rebuilt index rebuilds at restarts; $missed searches for a call made and not marked gave up)"
