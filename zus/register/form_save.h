// The save of the benefit edit form, and the settling of a save a killed process left half done.
//
// A save moves the employee's day counters (MAIN) and writes the benefit record (NIEOBEC): two
// tables, so the save notes both in a journal first (see save_journal.h), writes the record, then
// the counters, and removes the journal. A save the tables refuse for a lock writes nothing of it
// to either table: the record's change is dropped and the counters, the header's working copies
// and the start of the sick-pay count go back to what they were before the save.
#pragma once

#include <string>

namespace zus {

enum class SaveOutcome {
  Saved,
  RecordBusy,  // the edited record cannot be locked, or the new one cannot be appended
  Refused,     // the record's write was refused: another workstation changes the table's index
};

// Writes the form's working copies (after the refusals of the form passed): the counters by
// `AKT_DNI`, the record appended or locked and written, each table committed. An error other than
// a refused lock leaves the journal for the next opening and is thrown on.
SaveOutcome saveFormRecord(bool isNew);

// At the register's opening for employee `nr` (his record current and locked, the register's
// tables open): a journal of a save left behind is settled, the counters set to the values noted
// for whether the record reached the disk, unless they have been changed since. A damaged journal
// is reported and kept.
void settleInterruptedSave(const std::string& nr);

// The message of a save whose write was refused.
inline constexpr const char* kSaveRefused =
    "Plik lub rekord ux`ywany na innym stanowisku - zapis nie nasta`pi !";

}  // namespace zus
