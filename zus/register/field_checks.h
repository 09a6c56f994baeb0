// The edit form's field checks and key actions that work on its working copies (private
// variables named after the record's fields with a leading underscore, and `skr_zas`).
//
// A check returns true to let the user leave the entry and false to keep the cursor in it; a
// refusal says nothing unless a message is named. Key actions take the hot key's procedure, line
// and the name of the active entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zus {

// --- kind and value ----------------------------------------------------------------------------
// `OK_ZAS(_wier, _kol)`: the kind typed as an abbreviation, else chosen in the dictionary picker;
// shows the kind's mnemonic at (_wier, _kol) and applies the status rules of an edited record.
bool OK_ZAS(int row, int col);
// `OK_WARTOSC`: the value's range and the switch between constant value and not calculated.
bool OK_WARTOSC();
// Writes the status text of `_status` in bold on the form's status line.
void showFormStatus();

// --- days --------------------------------------------------------------------------------------
// The day count `_l_dni` above the period from `_od` to `_do`: the message that says so, naming the
// period's length; none for a count within it (fewer days are allowed) or a period the end date's
// check refuses.
std::optional<std::string> daysAbovePeriod();
// The check of the day count's entry: false, with that message, for a count above the period.
bool daysWithinPeriod();
// Reduction days (`_dni_obniz`) above the days of the benefit that are paid (less the unpaid days
// of the alcohol rule and the unpaid first day): the message that says so; none within them.
std::optional<std::string> reductionAbovePaidDays();
// The check of the reduction days' entry: false, with that message, for days above the paid days.
bool reductionWithinPaidDays();
// Months of the basis to be chosen ("T") with none chosen: the message that says how to choose them.
std::optional<std::vector<std::string>> monthsNotChosen();
// What keeps the form from being saved, as its message: a day count above the period, reduction
// days above the paid days, months to be chosen with none chosen; none when it may be saved.
std::optional<std::vector<std::string>> entriesToCorrect();

// --- percentage and flags ----------------------------------------------------------------------
bool OK_PROC();
bool OK_KOREKT();
bool OK_WYPADEK();
bool OK_100();
// `SZUK_PROC(od)`: the sickness percentage by years of service at the first day `od`.
int SZUK_PROC(int32_t od);
// The percentage by whole years of service (75 up to 3, 80 up to 8, else 100).
int percentForYears(double years);

// --- keys of the form ---------------------------------------------------------------------------
void DAJ_F5(const std::string& activeVar);
void DAJ_F7();
void DAJ_CT_F2();
void DAJ_CT_F3();

}  // namespace zus
