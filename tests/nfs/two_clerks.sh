#!/usr/bin/env bash
# Two clerks in `zasilki`, one per mount of a company directory served over NFS whose clients
# cache as the NFS client does (mounts.inc):
#   1. B is in the register on employee 3 and has read its remarks (F9); A adds a remark to
#      employee 8's sick pay (F9, Ctrl+W) and leaves him; within the cache's time B goes to
#      employee 8, opens the remarks and finds A's, then changes the payout date and saves: A's
#      remark is still in the file;
#   2. B has opened employee 1 (no benefit) and stays in the register on another; A enters a benefit for him and is killed
#      (kill -9) once its save's journal is on the disk, the record not yet appended (B's mount
#      holds NIEOBEC's append lock meanwhile); B opens employee 1 at once: the journal is settled
#      (gone, the counters as before, no record), with no message;
#   3. the server fails B's next lock call on MAIN (EIO) as B chooses an employee: B names the file
#      and the error, and does not say that another workstation uses the employee.
# About 15 s.
# Argument 1: the build directory; argument 2: the client's kind (mounts.inc: the seconds the
# mounts cache, noac, negative or windows; 30).
set -euo pipefail
build=$(cd "${1:?usage: two_clerks.sh BUILD_DIR [KIND]}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cache=${2:-30}

name=nfs_clerks
source "$here/mounts.inc"
source "$here/zasilki_on_mounts.inc"

# The remarks (UWAGI) of employee NR's benefit of kind code KIND (Z10: sick pay), as the served
# files hold them.
remarks_of() {
  PYTHONPATH="$here/../e2e/tools" "$python" - "$served/demo/NIEOBEC.dbf" "$1" "$2" <<'PY'
import sys
from dbf_layout import layout
path, nr, kind = sys.argv[1:]
b = open(path, 'rb').read()
n, hlen, rlen, fields = layout(b)
def raw(r, name):
    o, l = fields[name]
    return r[o:o+l]
memo = open(path[:-4] + '.fpt', 'rb').read()
blockSize = int.from_bytes(memo[6:8], 'big')
for i in range(n):
    r = b[hlen + i * rlen:hlen + (i + 1) * rlen]
    if r[0:1] == b'*' or raw(r, 'nr_prac').decode('cp852').strip() != nr or raw(r, 'zasilek').decode('cp852').strip() != kind:
        continue
    field = raw(r, 'uwagi')
    block = int.from_bytes(field, 'little') if len(field) == 4 else int(field.decode().strip() or 0)
    if block:
        at = block * blockSize
        length = int.from_bytes(memo[at + 4:at + 8], 'big')
        print(memo[at + 8:at + 8 + length].decode('cp852').replace('\r\n', ' '))
    break
PY
}
gone_on() {
  for _ in $(seq 1 300); do
    screen_of "$1" | grep -qF -- "$2" || return 0
    sleep 0.05
  done
  fail "$1: '$2' did not go away"
}
journals() { ls "$served/demo" | grep -i '^ZAPIS_.*\.JRN$' || true; }
# Session S leaves the register for the menu, which gives up its employee.
leave_register() {
  keys_to "$1" Escape
  wait_on "$1" "Wybierz pracownika"
  keys_to "$1" Escape
  gone_on "$1" "Wybierz pracownika"
}

start_on A "$work/a"
wait_on A "Rejestr zasiłków"
start_on B "$work/b"
wait_on B "Rejestr zasiłków"

echo "== 1. a remark added on A while B reads others"
choose_employee B 3
keys_to B F9
wait_on B "Wpisz uwagi"
keys_to B Escape
gone_on B "Wpisz uwagi"

remark="Uwaga A $$"
choose_employee A 8
wait_on A "WYN_CHOR"
keys_to A F9
wait_on A "Wpisz uwagi"
keys_to A End "$remark"
sleep 0.1
keys_to A C-w
gone_on A "Wpisz uwagi"
written=$(date +%s.%N)
leave_register A
[[ "$(remarks_of 8 Z10)" == *"$remark"* ]] || fail "A's remark did not reach the server: \"$(remarks_of 8 Z10)\""

keys_to B Escape
wait_on B "Wybierz pracownika"
choose_employee B 8
wait_on B "WYN_CHOR"
keys_to B F9
wait_on B "Wpisz uwagi"
for _ in $(seq 1 20); do screen_of B | grep -qF "$remark" && break; sleep 0.05; done
screen_of B | grep -qF "$remark" || fail "B did not find A's remark"
screen_of B | grep -qF "uszkodzona notatka" && fail "B called the remark damaged"
keys_to B Escape
gone_on B "Wpisz uwagi"
keys_to B Enter
wait_on B "Rodzaj zasiłku: WYN_CHOR"
save_payout B 13
saved=$(date +%s.%N)
leave_register B
kept=$(remarks_of 8 Z10)
echo "B read A's remark and saved the payout date $(awk -v a="$written" -v b="$saved" 'BEGIN { printf "%.1f", b - a }') s after A wrote it (the client: $cache)"
echo "the remark in the file after B's save: \"$kept\""
[[ "$kept" == *"$remark"* ]] || fail "B's save lost A's remark"
[[ "$cache" =~ ^[1-9][0-9]*$ ]] && ! awk -v a="$written" -v b="$saved" -v c="$cache" 'BEGIN { exit !(b - a < c) }' &&
  fail "B's save came after the cache's time: the run showed nothing"

echo "== 2. a save killed on A, settled by B"
# B looks at employee 1 first (its client asks for his journals), then moves to employee 3 and
# stays in the register, its tables open. (Whether the register's and the transfer's journal checks
# themselves see a journal whose absence the client keeps is nfs_journals' probe: here the
# transfer's check of an employee lists the directory after the register's.)
choose_employee B 1
wait_on B "Czy wprowadzić nowy zasiłek ?"
keys_to B Right Enter              # no new benefit: back to the chooser
wait_on B "Wybierz pracownika"
choose_employee B 3
wait_on B "WYN_CHOR"
keys_to B Escape
wait_on B "Wybierz pracownika"
before=$(counters 1)

choose_employee A 1
wait_on A "Czy wprowadzić nowy zasiłek ?"
keys_to A Enter
wait_on A "Rodzaj zasiłku:"
month=$(date +%m%Y)
keys_to A "CHOR_ZUS" Enter
wait_on A "Czy wypadek poza pracą ?"
keys_to A "02$month"
sleep 0.2
keys_to A "06$month"
wait_on A "nie przekroczyła 33"
keys_to A Enter
wait_on A "Liczba dni:   5"
keys_to A Enter Enter Enter
sleep 0.2
keys_to A "10$month"
wait_on A "Data wypłaty: 10."

# A's save is killed with its journal on the disk and neither table written: once its journal's
# temporary file shows on the server, B's mount takes NIEOBEC's append lock (A writes, renames
# and syncs the journal meanwhile, then waits for that lock to append the record), and A is killed
# as soon as the journal has its name (A stopped meanwhile, so that the lock is surely taken before
# its append). The killer is a child of its own (its program given with
# -c: its input is the pipe that ends it), which keeps the lock until then.
program=$(pgrep -P "$(tm display-message -p -t "=A:" '#{pane_pid}')" -x zasilki)
coproc KILLER {
  "$python" -c '
import fcntl, os, signal, sys, time
demo, table, pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
def journal(final):
    return any(n.upper().startswith("ZAPIS_") and (n.upper().endswith(".JRN") or not final) for n in os.listdir(demo))
def until(cond, what):
    deadline = time.monotonic() + 20
    while not cond():
        if time.monotonic() > deadline:
            print("waited for " + what, flush=True)
            sys.exit(1)
        time.sleep(0.0002)
fd = os.open(table, os.O_RDWR)
count = lambda: int.from_bytes(os.pread(fd, 4, 4), "little")
records = count()
print("ready", flush=True)
until(lambda: journal(False), "the journal")
# Stopped while the lock is taken: on a loaded machine this process may lose its processor long
# enough for the save to append first.
os.kill(pid, signal.SIGSTOP)
try:
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0x7FFFFFFE)
except OSError:
    print("the save took the append lock first", flush=True)
    sys.exit(1)
if count() != records:
    print("the save appended before it was stopped", flush=True)
    sys.exit(1)
os.kill(pid, signal.SIGCONT)
until(lambda: journal(True), "the journal under its name")
os.kill(pid, signal.SIGKILL)
print("killed", flush=True)
sys.stdin.readline()
' "$served/demo" "$work/b/demo/NIEOBEC.dbf" "$program"
}
# Bash unsets KILLER_PID once the coprocess has ended, which may be before the wait below.
killer=$KILLER_PID
read -r -t 15 said <&"${KILLER[0]}" || said=""
[ "$said" = ready ] || fail "the killer did not start: $said"
keys_to A C-w
read -r -t 25 said <&"${KILLER[0]}" || said=""
[ "$said" = killed ] || fail "A's save was not killed with its journal: $said"
echo >&"${KILLER[1]}"
wait "$killer"
wait_on A "EXIT="
left=$(journals)
echo "A killed with its journal $left on the server"

choose_employee B 1
wait_on B "Czy wprowadzić nowy zasiłek ?"
screen_of B | grep -qE "Przerwany zapis|Uszkodzony plik dziennika" && fail "B did not settle the journal"
after=$(counters 1)
echo "B opened employee 1: journal $([ -z "$(journals)" ] && echo settled || echo "left: $(journals)"), counters $before before, $after after"
[ -z "$(journals)" ] || fail "B left A's journal"
[ "$before" = "$after" ] || fail "the settling changed the counters of a save that never reached the tables"
keys_to B Right Enter
wait_on B "Wybierz pracownika"

echo "== 3. the server fails B's lock of an employee for a moment"
# The next lock call on MAIN fails with EIO (the server unreachable): B is told the file and the
# error, not that another workstation uses the employee.
echo "lock MAIN.dbf EIO 1" >"$faults"
keys_to B Home Down Down Enter
for _ in $(seq 1 300); do screen_of B | grep -qE "blokady|stanowisku" && break; sleep 0.05; done
said=$(screen_of B)
rm -f "$faults"
grep -E "blokady|Plik:|Przyczyna|stanowisku" <<<"$said" | sed 's/[░║│]//g; s/^ */    /; s/ *$//'
grep -qF "na innym stanowisku" <<<"$said" && fail "a failed lock call was told as another workstation's use"
grep -qF "Nie można założyć blokady" <<<"$said" || fail "the failed lock call was not told"
grep -qF "MAIN" <<<"$said" || fail "the failed lock call did not name its file"
grep -qF "(kod 5)" <<<"$said" || fail "the failed lock call did not name its error"
echo "ok"
