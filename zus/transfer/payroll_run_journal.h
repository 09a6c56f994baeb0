// The file in which a transfer notes its payroll calls, one employee after another: one file for
// the whole run, written over in place for each employee, so that putting his calls' intents on
// the disk costs one data sync instead of a new file and a directory sync.
//
// Order on the disk for each employee (see payroll_journal.h for what an intent says):
//   1. the intents of all his calls, in their order, written over the slot at once and synced;
//   2. the payroll calls one after another, and the records' marks after each (not synced);
//   3. payroll's table synced, then the benefit register;
//   4. the slot cleared (not synced: what it clears is on the disk already, and the next
//      employee's sync carries the clearing with it).
// A power cut therefore leaves either no intent (no call began) or the employee's intents, of
// which any may have reached payroll: settled by comparing each item with the values noted, call
// by call in their order (to_payroll_pending.h).
//
// File "PRZEKAZ_R<pid>_<time in hex>.JRN" beside the register, a slot of kSlotBytes at its start
// (one page of the disk, so that a power cut keeps the slot's write whole or not at all): the
// intents' text (as a per-employee journal holds it) filled up with zero bytes, or zero bytes
// alone when nothing is pending. The run holds a lock on its first byte while it lives, so a
// journal whose byte can be locked was left by a run that is gone. The name appears only with the
// lock held: the file is made as "PRZEKAZ_R<pid>_<time in hex>.tmp", locked and renamed; such a
// temporary holds nothing, and one whose byte can be locked is removed by the next holder. Intents
// are pending here only while the run holds the employee's record lock: calls that must stay
// pending (marks that could not be written and payroll that could not be given back, or a sync that
// failed) are handed over to the employee's own journal before the run goes on, so the holder of an
// employee's lock finds what concerns him either in the employee's journal or in a journal of a run
// that is gone; adoptRunJournals() turns the latter into the former.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/file.h"
#include "zus/transfer/payroll_journal.h"

namespace zus {

class PayrollRunJournal {
 public:
  static constexpr size_t kSlotBytes = 4096;

  // The run's journal in the register's directory `dir`; its file is made with the first intent.
  // The newest one alive is current().
  explicit PayrollRunJournal(std::string dir);
  // Removes the file unless a call is still pending in it, its last clearing synced first.
  ~PayrollRunJournal();
  PayrollRunJournal(const PayrollRunJournal&) = delete;
  PayrollRunJournal& operator=(const PayrollRunJournal&) = delete;

  static PayrollRunJournal* current();

  // Notes the intents of calls about to be made, in their order, on the disk before it returns.
  // rt::Error when it cannot, or while calls noted before are still pending here.
  void note(const PayrollIntent& intent);
  void note(const std::vector<PayrollIntent>& calls);
  // Whether `calls` fit the slot at once.
  static bool fits(const std::vector<PayrollIntent>& calls);
  // The noted calls' items and marks are on the disk, or the calls changed nothing.
  void clear();
  // The noted calls stay pending: they go to the employee's own journal `employeeJournal`, on the
  // disk with its name, before they are cleared here. rt::Error when that cannot be written: they
  // then stay pending here for good, and the run notes no other call.
  void handOver(const std::string& employeeJournal);
  bool pending() const { return pending_; }

  const std::string& path() const { return path_; }

 private:
  void makeFile();

  std::string dir_, path_;
  rt::db::File file_;
  std::vector<PayrollIntent> noted_;
  bool pending_ = false;
  bool kept_ = false;  // calls that could not be handed over
  bool clearedSinceSync_ = false;
  PayrollRunJournal* previous_;
};

// Whether `fileName` is the name of a run's journal.
bool isRunJournalName(const std::string& fileName);

// Whether a journal of another run in `dir` holds a call pending for employee `nr`; read without
// any lock, as a hint whether the employee is to be taken at all.
bool runJournalNames(const std::string& dir, const std::string& nr);

// The caller holds employee `nr`'s record lock: a journal of a run that is gone holding a call
// pending for him becomes his own journal (renamed; unless his own journal still holds a call,
// which is settled first), and one that holds nothing pending is removed.
void adoptRunJournals(const std::string& dir, const std::string& nr);

// A journal of a run that is gone, holding a call pending or damaged.
struct LeftRunJournal {
  std::string path;
  std::optional<PayrollIntent> intent;  // the call pending; none when it could not be read
  std::optional<rt::Error> unread;      // why not (Corrupt: damaged)
};

// The journals of runs that are gone in `dir` that hold a call pending or cannot be read, each read
// with its byte 0 locked (no holder of an employee adopts it meanwhile) and left as it is: what a
// run over all employees names at its end, as no one else may ever take them over.
std::vector<LeftRunJournal> runJournalsLeft(const std::string& dir);

}  // namespace zus
