// The save of the benefit edit form and the deletion of a benefit record, and the settling of
// either when a killed process left it half done.
//
// A save moves the employee's day counters (MAIN) and writes the benefit record (NIEOBEC): two
// tables, so the save notes both in a journal first (see save_journal.h), writes the record, then
// the counters, and removes the journal. The journal's counters before the save are MAIN's as its
// file holds them: the form's rules may have changed them in the record's buffer already (a
// counter reset after a break of 60 days). A save the tables refuse for a lock writes nothing of
// it to either table: the record's change is dropped and the counters, the header's working
// copies and the start of the sick-pay count go back to what the form made of them, for another
// Ctrl+W; a form left without a save puts back what it opened with (EmployeeAtFormOpening).
#pragma once

#include <functional>
#include <string>

#include "runtime/core/value.h"
#include "zus/register/save_journal.h"

namespace zus {

enum class SaveOutcome {
  Saved,
  RecordBusy,  // the edited record cannot be locked, or the new one cannot be appended
  Refused,     // the record's write was refused: another workstation changes the table's index
  JournalLeft, // a journal the opening could not settle is there: nothing written, the clerk told
  NotOnDisk,   // written to the tables, but a sync failed: the journal stays, the clerk told
  NotWritten,  // a sync that had to come before the write failed: nothing written, the clerk told
};

// While the employee's journal is there (after the opening's settle only a damaged one can be),
// a save or a deletion is refused with a message naming it, so that the journal stays for the
// check by hand as the opening said.
//
// Writes the form's working copies (after the refusals of the form passed): the counters by
// `AKT_DNI`, the record appended or locked and written, each table committed. A commit whose
// sync failed (the save is in the tables, maybe not on the disk) leaves the journal for the next
// opening of the employee and tells the clerk (NotOnDisk). Any other error than a refused lock
// leaves the journal for the next opening and is thrown on.
SaveOutcome saveFormRecord(bool isNew);

// Whether the employee's journal is there (the register's tables open), which a save or a deletion
// would write over and then remove; the clerk is told (`then`: what does not happen). Only a
// journal that does not read whole is called damaged: a whole one (another workstation's save
// killed since this one opened the employee) is settled by the employee's next opening, and
// deleting it would lose that.
bool journalLeft(const std::string& nr, const char* then);

// Deletes the current NIEOBEC record, locked by the caller, after `takeBackDays` has taken its days
// from the employee's counters (MAIN's record and the header's working copies), as a save does:
// journal, deletion mark, counters. Saved, JournalLeft, or Refused (nothing of it written, the counters put
// back) when another workstation's index change refuses the mark's write.
SaveOutcome deleteCurrentRecord(const std::function<void()>& takeBackDays);

// The employee's day counters and start of the sick-pay count in MAIN's record buffer, and the
// header's working copies of the counters, as they stand when taken; putBack() sets them again.
class EmployeeCountersNow {
 public:
  EmployeeCountersNow();
  void putBack() const;

 private:
  EmployeeCounters counters_;
  int32_t sickPayStart_ = 0;
  rt::Value working_[3];
};

// The employee's values in MAIN that the form's rules change in the record's buffer (the
// counters, the end of the sickness a counter reset counts from, the start of the sick-pay count)
// and the header's working copies of the counters, as the form opened with them: as MAIN's file
// holds them, since the register writes each change of the employee at once and holds his record
// lock. A form left without a save (Esc and "Nie", a refusal, a hang-up) puts them back, so that no
// later write of the record carries what the form changed.
class EmployeeAtFormOpening {
 public:
  EmployeeAtFormOpening();
  void putBack() const;

 private:
  EmployeeCountersNow counters_;
  int32_t sicknessEnd_ = 0;
};

// At the register's opening for employee `nr` (his record current and locked, the register's
// tables open): a journal of a save or a deletion left behind is settled, the counters set to the
// values noted for whether the change reached the disk, unless they have been changed since. A damaged journal
// is reported and kept.
void settleInterruptedSave(const std::string& nr);

// The message of a save whose write was refused.
inline constexpr const char* kSaveRefused =
    "Plik lub rekord ux`ywany na innym stanowisku - zapis nie nasta`pi !";

}  // namespace zus
