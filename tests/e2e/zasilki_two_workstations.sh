#!/usr/bin/env bash
# End to end: two workstations on one demo company, each a `zasilki` process in an 80x25 pane of
# one tmux server. Workstation A opens employee 8 in the register and a benefit in the edit form;
# B choosing the same employee is refused at once with the message that the employee is in use
# elsewhere, and B's register ends; a calculation run on B counts the employee as unavailable. A
# changes the payout date and saves, then moves on to another employee; B now opens employee 8
# and sees A's payout date, and A's other employee is refused to B in turn.
# Argument 1: the build directory.
set -euo pipefail
build=$(cd "${1:?usage: zasilki_two_workstations.sh BUILD_DIR}" && pwd)
name=zasilki_two_ws
source "$(dirname "$0")/zasilki_session.inc"

sessions="A B"
source "$(dirname "$0")/zasilki_two_sessions.inc"
start_on() {
  tm -u new-session -d -s "$1" -x 80 -y 25 \
    "cd '$work' && TERM=xterm-256color LANG=C.UTF-8 '$bin' --demo demo; echo \"EXIT=\$?\"; sleep 60"
}
# Opens the register on a session and chooses employee 8 of the demo.
choose_employee_8() {
  keys_to "$1" Home Enter
  wait_on "$1" "Wybierz pracownika"
  keys_to "$1" Down Down Down Down Down Down Down Enter
}

start_on A
wait_on A "Rejestr zasiłków"
start_on B
wait_on B "Rejestr zasiłków"

# A holds employee 8 and opens the sick-pay record (the first of the browse) in the form.
choose_employee_8 A
wait_on A "Nr:     8"
wait_on A "WYN_CHOR"
keys_to A Enter
wait_on A "Rodzaj zasiłku: WYN_CHOR"

# B is refused the same employee, with the message, and its register ends.
choose_employee_8 B
wait_on B "Dane pracownika są używane na innym stanowisku !"
keys_to B Enter
wait_on B "Rejestr zasiłków"
screen_of B | grep -qF "Dane o zasiłkach" && fail "B's register did not end"

# A calculation run on B for all employees of the payroll month passes employee 8 over and counts
# it among the employees whose data were unavailable.
calculate_all B
screen_of B | grep -qF "Liczba pracowników o niedostępnych danych: 1" ||
  fail "the held employee is not counted as unavailable"
keys_to B Enter
wait_on B "Rejestr zasiłków"

# A moves to the payout date (answering No to the offer of a previous basis on the way), gives
# the 11th of the payroll month and saves.
month=$(date +%m%Y)
for _ in $(seq 1 40); do
  [ "$(cursor_of A)" = "11,30" ] && break
  if screen_of A | grep -qF "Czy wczytać poprzednią podstawę"; then
    keys_to A Right Enter
  else
    keys_to A Enter
  fi
  sleep 0.1
done
[ "$(cursor_of A)" = "11,30" ] || fail "A's form did not reach the payout date"
keys_to A "11$month"
sleep 0.1
keys_to A C-w
wait_on A "F1-Pomoc, Enter-Edycja"
wait_on A "11.${month:0:2}.${month:2:4} │ 01.${month:0:2}.${month:2:4}"

# A leaves employee 8 for employee 1 (who has no benefit; No to a new one).
keys_to A Escape
wait_on A "Wybierz pracownika"
keys_to A Home Enter
wait_on A "Czy wprowadzić nowy zasiłek ?"
keys_to A Right Enter
wait_on A "Wybierz pracownika"

# B now has employee 8, with A's payout date, and the sick-pay record is still there once.
choose_employee_8 B
wait_on B "Nr:     8"
wait_on B "11.${month:0:2}.${month:2:4} │ 01.${month:0:2}.${month:2:4}"
[ "$(screen_of B | grep -cF "WYN_CHOR")" = 1 ] || fail "B does not see the record once"
wait_on B "CHOR_ZUS"

# Employee 1 stays with A: B is refused it in turn.
keys_to B Escape
wait_on B "Wybierz pracownika"
keys_to B Home Enter
wait_on B "Dane pracownika są używane na innym stanowisku !"
echo "ok"
