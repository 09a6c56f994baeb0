// The payroll call of an employee that a killed run left pending in the transfer's journal, and
// its settling by the next holder of the employee's lock (see payroll_journal.h).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "runtime/db/work_area.h"
#include "zus/transfer/payroll_journal.h"

namespace zus {

// The record's transfer marks, and what tells its benefit apart, as the journal notes them.
NotedMarks marksOnRecord(rt::db::WorkArea& nieobec);
NotedBenefit benefitOnRecord(rt::db::WorkArea& nieobec);

// Whether two notes of a record's marks say the same (blanks at the end of a text aside).
bool sameNotedMarks(const NotedMarks& a, const NotedMarks& b);

// The employee's journal, beside the benefit register (NIEOBEC open).
std::string payrollJournalPath(const std::string& nr);

// What payroll holds in the employee's item, in hundredths; none when it holds no such item.
// DANE_WE open; the selected area is kept.
std::optional<int64_t> payrollItemValue(const std::string& nr, const std::string& item);

// Whether a call is pending for the employee, in his journal or in a journal of another run.
bool payrollCallPending(const std::string& nr);

// Brings the marks and payroll to agree after pending calls (a run's journal of a run that is
// gone holding them first becomes the employee's), call by call in their order: an item as before
// a call means it never happened, an item as after it means it did; a call before one that did,
// lost by payroll in a power cut, is made again. Each record gets the marks noted after its last
// call made (or before its first): written to the record that still carries the noted benefit
// and one of its noted marks, which is locked for it and keeps that lock; under its noted number,
// or the one record of the employee that does after a PACK. The caller holds the employee's
// record lock; NIEOBEC and DANE_WE are open, NIEOBEC's position and order are kept. Returns ""
// when nothing is pending any more, else why the employee must wait (the journal then stays).
std::string settlePendingPayrollCall(const std::string& nr);

// The employees whose journals a run of `TO_WRITE` deals with (it holds them), noted while it
// lives: the employee routine notes each one it holds.
class HandledEmployees {
 public:
  HandledEmployees();
  ~HandledEmployees();
  HandledEmployees(const HandledEmployees&) = delete;
  HandledEmployees& operator=(const HandledEmployees&) = delete;
  // Names every journal left with a call pending (or damaged) of an employee the run did not
  // deal with, each one a critical error of the run.
  void reportJournalsLeft() const;

 private:
  std::set<std::string> numbers_;
  std::set<std::string>* previous_;
};
void noteEmployeeHandled(const std::string& nr);

// The register opening an employee (MAIN on it, locked; NIEOBEC and DANE_WE open): settles a
// payroll call that a killed transfer or take-back left pending, so that the register shows the
// marks payroll agrees with. Returns "" when nothing is pending, else why it stays pending.
std::string settleForRegister();

}  // namespace zus
