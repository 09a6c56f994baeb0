#!/usr/bin/env bash
# Two workstations on one company directory served over NFS, emulated by two FUSE mounts of one
# directory (nfs_mount: the NFS client's locks), each program taking its mount for NFS
# (network_statfs preloaded):
#   1. the lock probes on the two mounts, and on the served directory itself for comparison; on
#      a server with mandatory locks (windows), reads and writes beside another handle's locks; on
#      mounts that cache, what one reads of the other's writes (a memo, a replaced table, the
#      register's and the transfer's journals); on every kind, openings of a table on one mount
#      while the other writes its memos (none may fail), and a PACK on one mount killed at each of
#      its renames, the table opened at once on the other (every memo its record's, the PACK's
#      journal finished);
#   2. two of our table writers at once, one per mount (record locks, key changes, appends,
#      memos): every tag equal to a scan, no update lost; with HBMK2=path/to/hbmk2 (a Harbour
#      built with HB_USE_BSDLOCKS_OFF) a Harbour writer on each mount beside them;
#   3. an exclusive opening refused while the other mount has the table open (both ways),
#      granted once it is closed;
#   4. two `zasilki` in tmux, one per mount: each saves a benefit of another employee (the
#      counters of both stay right), then a calculation and a transfer to payroll of every
#      employee on one while the other is in the register on an employee, who alone is left out.
# Argument 1: the build directory; argument 2, when given, the client's kind (mounts.inc): a number
# of seconds the mounts cache as the NFS client does (nfs_mount --cache), noac, negative or
# windows. Exits 77 (skipped) where FUSE cannot be mounted, and fails where /dev/fuse is there.
# OPS=n sets each writer's operations (1000).
set -euo pipefail
build=$(cd "${1:?usage: two_mounts.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
ops=${OPS:-1000}
cache=${2:-0}

name=nfs_mounts
source "$here/mounts.inc"

echo "== 1. lock probes"
echo "-- two mounts of one directory"
: >"$served/probe.dat"
"$tools/nfs_probe" locks "$work/a/probe.dat" "$work/b/probe.dat" nfs || fail "the mounts do not lock as NFS does"
echo "-- the served directory, two openings on its own disk"
"$tools/nfs_probe" locks "$served/probe.dat" "$served/probe.dat" local || fail "the local disk does not lock as expected"
if [ "$cache" = windows ]; then
  echo "-- reads and writes beside locks, on a server whose locks are mandatory"
  head -c 64 /dev/zero >"$served/probe.dat"
  "$tools/nfs_probe" mandatory "$work/a/probe.dat" "$work/b/probe.dat" || fail "the mounts do not lock as an SMB server does"
fi

if [ "$cache" != 0 ] && [ "$cache" != windows ]; then
  echo "== 1b. what a client that caches reads of the other's writes"
  got=$("${on_nfs[@]}" "$tools/nfs_probe" memo "$work/a/uwagi.dbf" "$work/b/uwagi.dbf")
  echo "a memo A wrote, B read and saved its record: $got"
  [ "$got" = 'B read "uwaga A", kept "uwaga A"' ] || fail "a memo written on one mount was lost on the other"
  got=$("${on_nfs[@]}" "$tools/nfs_probe" replaced "$work/a/zmiana.dbf" "$served/zmiana.dbf")
  echo "records of the table an opening went on with, replaced between its open and its lock: $got"
  [ "$got" = 2 ] || fail "an opening went on with a replaced table"
  got=$("${on_nfs[@]}" "$tools/nfs_probe" appears "$work/b/ZAPIS_8.txt" "$served/ZAPIS_8.txt")
  echo "a journal written on the server after the client looked for it: $got"
  [ "${got#*listing }" = "finds it" ] || fail "a journal written elsewhere went unseen"
  echo "-- the programs' journals written on mount A after mount B looked for them"
  mkdir "$work/a/firma"
  got=$("${on_nfs[@]}" "$tools/nfs_journals" "$work/a/firma" "$work/b/firma") || fail "a journal written on one mount went unseen on the other: $got"
  sed 's/^/    /' <<<"$got"
fi

echo "== 1c. a table opened on B while A writes its memos"
got=$("${on_nfs[@]}" "$tools/nfs_probe" memoopen "$work/a/memy.dbf" "$work/b/memy.dbf" 200)
echo "$got"
[[ "$got" == "openings failed: 0 of 200" ]] || fail "an opening failed beside the other mount's memo writes"
echo "== 1d. a PACK on A killed at each rename, the table opened on B at once"
"${on_nfs[@]}" "$tools/nfs_probe" pack "$work/a/pack.dbf" "$work/b/pack.dbf" >"$work/pack.out" && packed=0 || packed=$?
sed 's/^/    /' "$work/pack.out"
[ "$packed" = 0 ] || fail "B opened a table a killed PACK left without finishing it"

echo "== 2. two writers, one per mount"
"$tools/nfs_xcheck" create "$served/shared.dbf" 500 1 >/dev/null
writers=(A1 B1)
if [ -n "${HBMK2:-}" ]; then
  writers+=(H1 H2)
  for prg in hwrite hcheck; do
    (cd "$work" && "$HBMK2" -gtcgi -q -w3 "$here/../interop/harbour/$prg.prg" -o"$work/$prg" >/dev/null)
  done
fi
pids=()
for w in "${writers[@]}"; do
  case $w in
    A1) cmd=("${on_nfs[@]}" "$tools/nfs_xcheck" write "$work/a/shared.dbf" A1 "$ops" 11) ;;
    B1) cmd=("${on_nfs[@]}" "$tools/nfs_xcheck" write "$work/b/shared.dbf" B1 "$ops" 12) ;;
    H1) cmd=(env -C "$work/a" "$work/hwrite" "$work/a/shared.dbf" H1 "$ops" 13) ;;
    H2) cmd=(env -C "$work/b" "$work/hwrite" "$work/b/shared.dbf" H2 "$ops" 14) ;;
  esac
  timeout -k 5 120 "${cmd[@]}" >"$work/$w.out" 2>"$work/$w.err" &
  pids+=($!)
done
updates=0 appended=(RR=500) writerFailures=0
for i in "${!pids[@]}"; do
  w=${writers[$i]}
  wait "${pids[$i]}" || { writerFailures=$((writerFailures + 1)); echo "writer $w failed: $(head -c 400 "$work/$w.err")"; }
  read -r _ u _ a _ e _ r < <(tail -n 1 "$work/$w.out" || true) || true
  echo "writer $w: updates ${u:-0}, appends ${a:-0}, errors ${e:-0}, record locks refused ${r:-0}"
  updates=$((updates + ${u:-0}))
  appended+=("$w=${a:-0}")
done
check=$("$tools/nfs_xcheck" check "$served/shared.dbf" "$updates" "${appended[@]}" 2>&1) && checked=0 || checked=$?
lost=$(sed -n 's/.*sum of versions \([0-9]*\), expected \([0-9]*\).*/\2 - \1/p' <<<"$check")
echo "lost updates: $((${lost:-0}))"
sed 's/^/    /' <<<"$check"
if [ -n "${HBMK2:-}" ]; then
  theirs=$(cd "$served" && timeout -k 5 120 "$work/hcheck" "$served/shared.dbf" 2>&1) || checked=1
  sed 's/^/    /' <<<"$theirs"
fi
[ "$writerFailures" = 0 ] && [ "$checked" = 0 ] || fail "the writers did not share the table"

echo "== 3. exclusive opening beside the other mount's shared one"
for holder in a b; do
  other=$([ $holder = a ] && echo b || echo a)
  coproc HOLD { "${on_nfs[@]}" "$tools/nfs_probe" hold "$work/$holder/shared.dbf"; }
  holdPid=$HOLD_PID  # bash unsets HOLD_PID once the coprocess has ended
  read -r -t 15 said <&"${HOLD[0]}" || said=""
  [ "$said" = open ] || fail "mount $holder could not open the table shared: $said"
  got=$("${on_nfs[@]}" "$tools/nfs_probe" exclusive "$work/$other/shared.dbf")
  echo "exclusive on mount $other while mount $holder has it open: $got"
  [ "$got" = refused ] || fail "an exclusive opening was granted beside a shared one"
  echo >&"${HOLD[1]}"
  wait "$holdPid"
  got=$("${on_nfs[@]}" "$tools/nfs_probe" exclusive "$work/$other/shared.dbf")
  echo "exclusive on mount $other once it is closed: $got"
  [ "$got" = granted ] || fail "the exclusive opening stayed refused"
done

echo "== 4. zasilki on both mounts"
source "$here/zasilki_on_mounts.inc"

start_on A "$work/a"
wait_on A "Rejestr zasiłków"
start_on B "$work/b"
wait_on B "Rejestr zasiłków"
before=$(counters 3 8)
# Both in the form at once, each on its own employee; then both save.
open_benefit A 8
open_benefit B 3
save_payout A 11
save_payout B 12
after=$(counters 3 8)
echo "counters before the saves: $before; after: $after"
[ "$before" = "$after" ] || fail "the saves changed the day counters"
ls "$served/demo" | grep -qi '^ZAPIS_' && fail "a save left its note"
echo "saves: both stored"

# B stays in the register on employee 3; A leaves it, calculates the payroll month's benefits and
# sends them to payroll: every employee but B's is reached each time (the calculation may not
# need B's).
keys_to A Escape
wait_on A "Wybierz pracownika"
keys_to A Escape
wait_on A "Rejestr zasiłków"
calculate_all A
calculation=$(screen_of A)
grep -E "Liczba|błęd" <<<"$calculation" | sed 's/[░║]//g; s/^ */    /; s/ *$//'
grep -qE "niedostępnych danych: *[01] " <<<"$calculation" || fail "the calculation left out more than B's employee"
grep -qF "Nie stwierdzono błędów krytycznych!" <<<"$calculation" || fail "critical errors in the calculation"
keys_to A Enter
wait_on A "Rejestr zasiłków"
keys_to A Right
wait_on A "Przekazanie do płac"
keys_to A Enter
wait_on A "Czy chcesz dokonać tego?"
keys_to A Enter
wait_on A "Zakres pracowników"
keys_to A Enter                    # all employees
wait_on A "Miesiąc"
keys_to A Enter                    # the payroll month
for _ in $(seq 1 300); do
  screen_of A | grep -qF "Operacja została zakończona." && break
  screen_of A | grep -qF "Nie mogę otworzyć" && fail "the transfer could not open its tables"
  sleep 0.05
done
wait_on A "Operacja została zakończona."
summary=$(screen_of A)
grep -E "Liczba|błęd" <<<"$summary" | sed 's/[░║]//g; s/^ */    /; s/ *$//'
grep -qE "niedostępnych danych: *1 " <<<"$summary" || fail "not only the employee in B's register left out"
grep -qF "Nie stwierdzono błędów krytycznych!" <<<"$summary" || fail "critical errors in the transfer"
grep -qE "przepisanych zasiłków: *[1-9]" <<<"$summary" || fail "no benefit sent"
echo "transfer: complete"
echo "ok"
