// The journal of a transfer's payroll calls for the whole run (see payroll_run_journal.h).
#include "zus/transfer/payroll_run_journal.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "runtime/core/error.h"

namespace zus {
namespace {
constexpr const char* kPrefix = "PRZEKAZ_R";
constexpr const char* kSuffix = ".JRN";
// The name a run's journal is made under, until its byte 0 is locked.
constexpr const char* kTemporarySuffix = ".tmp";
// Attempts at publishing the journal when another holder took its temporary for a dead run's.
constexpr int kPublishAttempts = 5;

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool isRunTemporaryName(const std::string& fileName) {
  const std::string prefix(kPrefix), suffix(kTemporarySuffix);
  return fileName.size() > prefix.size() + suffix.size() && fileName.compare(0, prefix.size(), prefix) == 0 &&
         endsWith(fileName, suffix);
}

PayrollRunJournal*& newest() {
  static PayrollRunJournal* journal = nullptr;
  return journal;
}
// The run journals in `dir` (or, with `temporaries`, the names they are made under), other than
// this process's current one.
std::vector<std::string> otherRunJournals(const std::string& dir, bool temporaries = false) {
  std::vector<std::string> paths;
  const PayrollRunJournal* own = PayrollRunJournal::current();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (!(temporaries ? isRunTemporaryName(name) : isRunJournalName(name))) continue;
    const std::string path = dir + "/" + name;
    if (own && own->path() == path) continue;
    paths.push_back(path);
  }
  return paths;
}

// A run's journal opened with its byte 0 locked: its run is gone (or, for a temporary, had not
// locked it yet). None when its run holds it, or the file is gone; rt::Error naming it when it is
// there and cannot be opened.
std::optional<rt::db::File> heldOnceItsRunIsGone(const std::string& path) {
  std::optional<rt::db::File> f;
  try {
    f.emplace(rt::db::File::open(path));
  } catch (const rt::Error& e) {
    if (e.osCode() == ENOENT) return std::nullopt;  // removed or renamed meanwhile by another holder
    throw;
  }
  if (!f->lockRange(0, 1)) return std::nullopt;
  return f;
}

// A journal is written only once published under its name, so a temporary one holds nothing: one
// whose run is gone goes. Removed under its lock, so that a run that has not locked it yet cannot
// publish it afterwards (its rename finds no name, and it makes another).
void removeDeadTemporaries(const std::string& dir) {
  for (const std::string& path : otherRunJournals(dir, true))
    if (std::optional<rt::db::File> held = heldOnceItsRunIsGone(path)) rt::db::File::removeQuietly(path);
}

// Whether a run's journal, read without its lock, may hold a call pending for employee `nr`: it
// names him, or it is there and cannot be read while no run holds it (a read refused by the lock
// of a run alive says nothing of him: a run alive holds calls only of the employee it holds). A
// damaged journal names no one: it stays for the run over all employees to report.
bool mayHoldCallOf(const std::string& path, const std::string& nr) {
  std::optional<rt::db::File> f;
  try {
    f.emplace(rt::db::File::open(path, rt::db::File::Access::ReadOnly));
    const std::optional<PayrollIntent> intent = PayrollJournal::read(*f);
    return intent && intent->nr == nr;
  } catch (const rt::Error& e) {
    if (e.kind() == rt::ErrorKind::Corrupt || e.osCode() == ENOENT) return false;
    return !f || f->lockedElsewhere(0, 1, rt::db::File::LockKind::Other) != true;
  }
}
}  // namespace
PayrollRunJournal::PayrollRunJournal(std::string dir) : dir_(std::move(dir)), previous_(newest()) {
  newest() = this;
}
PayrollRunJournal::~PayrollRunJournal() {
  newest() = previous_;
  // Journals of runs that are gone and left no call pending go with the run that finds them: no
  // employee number is empty, so none is adopted here.
  try {
    adoptRunJournals(dir_, "");
  } catch (const rt::Error&) {
  }
  if (!file_.isOpen() || pending_) return;
  // The last clearing on the disk before the run's caller changes the marks further (a Ctrl+F3
  // unmarks the benefit): a power cut could otherwise keep those marks with the last intent, which
  // then matches no record. The removal may be lost: a journal with nothing pending stays, and the
  // next holder of an employee removes it.
  try {
    if (clearedSinceSync_) file_.sync();
  } catch (const rt::Error&) {
    return;  // the journal stays for the next holder of the employee to settle
  }
  rt::db::File::removeQuietly(path_);
}
PayrollRunJournal* PayrollRunJournal::current() { return newest(); }
void PayrollRunJournal::makeFile() {
  // A holder of an employee takes a run's journal whose byte 0 it can lock for a dead run's, and
  // removes it: the name is published only with the lock held, made under a temporary name first.
  // Another holder may take that temporary for a dead run's before it is locked here and remove it
  // (the lock is then refused, or the rename finds no name): the journal is made again.
  for (int attempt = 1;; ++attempt) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char name[64];
    std::snprintf(name, sizeof name, "%s%d_%llX", kPrefix, int(::getpid()),
                  static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    const std::string path = dir_ + "/" + name + kSuffix, temporary = dir_ + "/" + name + kTemporarySuffix;
    rt::db::File f = rt::db::File::create(temporary);
    try {
      if (!f.lockRange(0, 1))
        throw rt::Error(rt::ErrorKind::Lock, "the journal of the run cannot be locked", "lock", temporary);
      f.renameTo(path);
    } catch (const rt::Error& e) {
      rt::db::File::removeQuietly(temporary);
      const bool takenForDead = e.kind() == rt::ErrorKind::Lock || e.osCode() == ENOENT;
      if (!takenForDead || attempt == kPublishAttempts) throw;
      continue;
    }
    // The name on the disk before any intent is noted in it.
    rt::db::File::syncDirectoryOf(path);
    file_ = std::move(f);
    path_ = path;
    return;
  }
}

void PayrollRunJournal::note(const PayrollIntent& intent) { note(std::vector<PayrollIntent>{intent}); }

bool PayrollRunJournal::fits(const std::vector<PayrollIntent>& calls) {
  try {
    return PayrollJournal::textOf("", calls).size() <= kSlotBytes;
  } catch (const rt::Error&) {
    return false;  // a value out of the journal's form: each call is refused when it is noted
  }
}

void PayrollRunJournal::note(const std::vector<PayrollIntent>& calls) {
  if (pending_)
    throw rt::Error(rt::ErrorKind::Write, "a payroll call noted before is still pending", "write", path_);
  std::string text = PayrollJournal::textOf(path_, calls);
  if (text.size() > kSlotBytes)
    throw rt::Error(rt::ErrorKind::Argument, "a value of the payroll call does not fit its journal", "write", path_);
  text.resize(kSlotBytes, '\0');
  if (!file_.isOpen()) makeFile();
  file_.writeExact(0, text.data(), text.size());
  file_.sync();
  noted_ = calls;
  pending_ = true;
  clearedSinceSync_ = false;
}

void PayrollRunJournal::clear() {
  if (!pending_ || kept_) return;
  static const std::string cleared(kSlotBytes, '\0');
  file_.writeExact(0, cleared.data(), cleared.size());
  pending_ = false;
  clearedSinceSync_ = true;
}
void PayrollRunJournal::handOver(const std::string& employeeJournal) {
  if (!pending_ || kept_) return;
  try {
    PayrollJournal::write(employeeJournal, noted_);
  } catch (const rt::Error&) {
    kept_ = true;
    throw;
  }
  clear();
}
bool isRunJournalName(const std::string& fileName) {
  const std::string prefix(kPrefix), suffix(kSuffix);
  return fileName.size() > prefix.size() + suffix.size() && fileName.compare(0, prefix.size(), prefix) == 0 &&
         fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool runJournalNames(const std::string& dir, const std::string& nr) {
  for (const std::string& path : otherRunJournals(dir))
    if (mayHoldCallOf(path, nr)) return true;
  return false;
}
void adoptRunJournals(const std::string& dir, const std::string& nr) {
  removeDeadTemporaries(dir);
  for (const std::string& path : otherRunJournals(dir)) {
    // A run alive holds no call of this employee.
    std::optional<rt::db::File> f = heldOnceItsRunIsGone(path);
    if (!f) continue;
    std::vector<PayrollIntent> calls;
    try {
      calls = PayrollJournal::readAll(*f);
    } catch (const rt::Error& e) {
      // Damaged: it stays, as a damaged journal of an employee does, named at the run's end. One
      // that cannot be read may hold this employee's calls: he waits, the journal kept.
      if (e.kind() == rt::ErrorKind::Corrupt) continue;
      throw;
    }
    if (calls.empty()) {
      rt::db::File::removeQuietly(path);
      continue;
    }
    if (calls.front().nr != nr) continue;
    const std::string own = PayrollJournal::pathFor(dir, nr);
    if (rt::db::File::exists(own)) {
      try {
        const std::vector<PayrollIntent> ownCalls = PayrollJournal::readAll(own);
        if (!ownCalls.empty()) {
          // The very calls the run handed over to his journal (a power cut kept its slot
          // uncleared): his journal settles them, and this copy goes before it does, so that it
          // is never settled a second time. Other calls wait until his journal is settled.
          if (PayrollJournal::textOf(own, ownCalls) == PayrollJournal::textOf(own, calls))
            rt::db::File::removeQuietly(path);
          continue;
        }
      } catch (const rt::Error&) {
        continue;  // damaged: the employee waits for it to be checked by hand
      }
    }
    rt::db::File::rename(path, own);
  }
}
std::vector<LeftRunJournal> runJournalsLeft(const std::string& dir) {
  std::vector<LeftRunJournal> left;
  for (const std::string& path : otherRunJournals(dir)) {
    LeftRunJournal journal{path, std::nullopt, std::nullopt};
    try {
      std::optional<rt::db::File> held = heldOnceItsRunIsGone(path);
      if (!held) continue;
      journal.intent = PayrollJournal::read(*held);
      if (!journal.intent) continue;  // nothing pending: the run's end removes it
    } catch (const rt::Error& e) {
      journal.unread = e;
    }
    left.push_back(std::move(journal));
  }
  return left;
}
}  // namespace zus
