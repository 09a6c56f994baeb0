// The transfer's journal of one payroll call: what is about to change in a payroll input item,
// written before the call and removed once the benefit record's marks say it.
//
// Payroll keeps its items in its own table, so the call and the marks cannot be written as one
// step: a process killed between them would leave payroll holding a value the marks deny, and
// the next transfer would send it again. With the journal, the next run that holds the employee
// compares the item with the values noted: the item as before means the call never happened
// (the marks noted before it are written, where the record's differ), the item as after means it
// did (the marks noted after it are written). Both the transfer and the register's take-back call
// payroll only while they hold the employee's record lock, so one journal per employee has one
// writer at a time, and the next holder of the lock knows that its writer is gone.
//
// The record number alone does not name the benefit for long: a PACK (an update script may run
// one) gives the records behind a deleted one lower numbers. The journal therefore also keeps the
// benefit's kind and dates, which only the register's form changes (the register settles a
// pending call when it opens the employee; a call it cannot settle stays, and a later edit of the
// benefit only makes the record fail to match), and the record's marks before the call; a record
// is the noted benefit only while it still carries them, and its marks are the ones before or
// after the call.
//
// File "PRZEKAZ_<employee number in hex>.JRN" in the company directory, ASCII lines:
//   ZAMIAR (a call of the transfer) or ZWROT (a take-back that marks the benefit for a new transfer)
//   <employee><TAB><record><TAB><routine><TAB><item><TAB><change><TAB><before><TAB><after>
//   <place T/F><TAB><kind><TAB><arrears mark><TAB><amount><TAB><days>      marks after the call
//   <place T/F><TAB><kind><TAB><arrears mark><TAB><amount><TAB><days>      marks before it
//   <kind><TAB><from><TAB><to><TAB><payout date>                            dates as YYYYMMDD
//   KONIEC <checksum of the lines above>
// Values of the item in hundredths, "-" for an item payroll does not hold; amounts and days with
// two decimals. Every line ends in a field of a fixed form, so a damaged line end cannot pass for
// a line still to come. The text is written in one write, and on the disk before the call: a text
// that is a true beginning of such a journal was cut off while written, so its call never started;
// any other text that is not a whole journal is damaged. Zero bytes after a whole text are no part
// of it (a run's journal fills its slot up with them, in the same write); after a part of one they
// are damage.
//
// A journal may hold several calls, one such text after another, in the order they are made: the
// transfer notes all the calls of an employee at once, and a later call may depend on an earlier
// one (a take-back of an item, then a new value of the same item). Each call but the last ends
// in "DALEJ <checksum>" instead of "KONIEC ...". They are written in one write before the first of
// them, so a text cut off after whole calls (its last one ending in DALEJ) means none started.
//
// A transfer notes its calls in one journal of the run (payroll_run_journal.h); the employee's own
// journal holds calls that stay pending (made anew, never written over, and synced with its
// directory) and a run's journal adopted after the run was gone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rt::db {
class File;
}

namespace zus {

// A benefit record's transfer marks as the journal keeps them.
struct NotedMarks {
  bool place = false;
  std::string kind;
  double amount = 0, days = 0;
  std::string arrearsMark;
};

// What tells the benefit apart besides its record number.
struct NotedBenefit {
  std::string kind;              // `zasilek`
  std::string from, to, paid;    // DTOS of `od`, `do` and `dat_wyp`
};

struct PayrollIntent {
  std::string nr;           // employee number as stored
  uint32_t recno = 0;       // the benefit record
  std::string routine;      // SAV_SKL or DEL_SKL
  bool forResend = false;   // a take-back of Ctrl+F3: the benefit is then unmarked, to be sent anew
  std::string item;         // payroll input item code
  int64_t change = 0;       // hundredths given to the routine
  std::optional<int64_t> before, after;  // the item's value; none: payroll holds no such item
  NotedMarks marks;         // the record's marks once the call went through
  NotedMarks previous;      // the record's marks when the call was noted
  NotedBenefit benefit;
};

class PayrollJournal {
 public:
  // The journal of the employee in the company directory `dir`.
  static std::string pathFor(const std::string& dir, const std::string& nr);
  // The employee number a journal's file name stands for; none for another name.
  static std::optional<std::string> employeeOf(const std::string& fileName);

  // The journal's text of the intent; rt::Error naming `path` when a value does not fit it.
  static std::string textOf(const std::string& path, const PayrollIntent& intent);
  // The journal's text of the calls, in their order.
  static std::string textOf(const std::string& path, const std::vector<PayrollIntent>& calls);
  // Writes the intents in a file of its own (a journal with nothing pending goes first), on the
  // disk with its name before it returns; the payroll calls may follow. rt::Error when it cannot.
  static void write(const std::string& path, const PayrollIntent& intent);
  static void write(const std::string& path, const std::vector<PayrollIntent>& calls);
  // The call's marks are on disk: nothing is pending, the journal goes.
  static void clear(const std::string& path);
  // Removes a journal with nothing pending (one cut off while written, or one a former version
  // marked settled); one still pending or damaged stays.
  static void removeIfClear(const std::string& path);

  // The pending intents in their order; none when there is no journal or nothing pending. A
  // damaged journal is rt::Error Corrupt naming it.
  static std::vector<PayrollIntent> readAll(const std::string& path);
  // The same through a handle open on it: a journal whose byte 0 the reader locks is read through
  // the handle that holds the lock (a file server with mandatory locks refuses the read to any
  // other handle). A read that fails is rt::Error naming the file, never "nothing pending".
  static std::vector<PayrollIntent> readAll(const rt::db::File& f);
  // The first pending intent (all of a journal's calls are of one employee).
  static std::optional<PayrollIntent> read(const std::string& path);
  static std::optional<PayrollIntent> read(const rt::db::File& f);
};

// Test seam: called with "intent" when a call's intent is on the disk, "payroll" after the payroll
// call returned, "marks" after the record's marks are committed and "synced" once the calls made
// are on the disk, before their intents are cleared. Pass an empty function to remove it.
using PayrollStepHook = std::function<void(const char* step)>;
void setPayrollStepHook(PayrollStepHook hook);
void payrollStepReached(const char* step);

}  // namespace zus
