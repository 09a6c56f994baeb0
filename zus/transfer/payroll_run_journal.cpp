// The journal of a transfer's payroll calls for the whole run (see payroll_run_journal.h).
#include "zus/transfer/payroll_run_journal.h"

#include <unistd.h>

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

PayrollRunJournal*& newest() {
  static PayrollRunJournal* journal = nullptr;
  return journal;
}
// The run journals in `dir`, other than this process's current one.
std::vector<std::string> otherRunJournals(const std::string& dir) {
  std::vector<std::string> paths;
  const PayrollRunJournal* own = PayrollRunJournal::current();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (!isRunJournalName(name)) continue;
    const std::string path = dir + "/" + name;
    if (own && own->path() == path) continue;
    paths.push_back(path);
  }
  return paths;
}

// The call pending in a journal; none when there is none, or the journal is damaged or gone.
std::optional<PayrollIntent> pendingIn(const std::string& path) {
  try {
    return PayrollJournal::read(path);
  } catch (const rt::Error&) {
    return std::nullopt;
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
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  char name[64];
  std::snprintf(name, sizeof name, "%s%d_%llX%s", kPrefix, int(::getpid()),
                static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                kSuffix);
  const std::string path = dir_ + "/" + name;
  rt::db::File f = rt::db::File::create(path);
  if (!f.lockRange(0, 1)) throw rt::Error(rt::ErrorKind::Lock, "the journal of the run cannot be locked", "lock", path);
  // The name on the disk before any intent is noted in it.
  rt::db::File::syncDirectoryOf(path);
  file_ = std::move(f);
  path_ = path;
}

void PayrollRunJournal::note(const PayrollIntent& intent) {
  if (pending_)
    throw rt::Error(rt::ErrorKind::Write, "a payroll call noted before is still pending", "write", path_);
  std::string text = PayrollJournal::textOf(path_, intent);
  if (text.size() > kSlotBytes)
    throw rt::Error(rt::ErrorKind::Argument, "a value of the payroll call does not fit its journal", "write", path_);
  text.resize(kSlotBytes, '\0');
  if (!file_.isOpen()) makeFile();
  file_.writeExact(0, text.data(), text.size());
  file_.sync();
  noted_ = intent;
  pending_ = true;
  clearedSinceSync_ = false;
}

void PayrollRunJournal::clear() {
  if (!pending_) return;
  static const std::string cleared(kSlotBytes, '\0');
  file_.writeExact(0, cleared.data(), cleared.size());
  pending_ = false;
  clearedSinceSync_ = true;
}
void PayrollRunJournal::handOver(const std::string& employeeJournal) {
  if (!pending_) return;
  PayrollJournal::write(employeeJournal, noted_);
  clear();
}
bool isRunJournalName(const std::string& fileName) {
  const std::string prefix(kPrefix), suffix(kSuffix);
  return fileName.size() > prefix.size() + suffix.size() && fileName.compare(0, prefix.size(), prefix) == 0 &&
         fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool runJournalNames(const std::string& dir, const std::string& nr) {
  for (const std::string& path : otherRunJournals(dir)) {
    std::optional<PayrollIntent> intent = pendingIn(path);
    if (intent && intent->nr == nr) return true;
  }
  return false;
}
void adoptRunJournals(const std::string& dir, const std::string& nr) {
  for (const std::string& path : otherRunJournals(dir)) {
    std::optional<rt::db::File> f;
    try {
      f.emplace(rt::db::File::open(path));
    } catch (const rt::Error&) {
      continue;  // removed meanwhile by another holder
    }
    if (!f->lockRange(0, 1)) continue;  // its run is alive, and holds no call of this employee
    std::optional<PayrollIntent> intent;
    try {
      intent = PayrollJournal::read(path);
    } catch (const rt::Error&) {
      continue;  // damaged: it stays, as a damaged journal of an employee does
    }
    if (!intent) {
      rt::db::File::removeQuietly(path);
      continue;
    }
    if (intent->nr != nr) continue;
    const std::string own = PayrollJournal::pathFor(dir, nr);
    if (rt::db::File::exists(own)) {
      try {
        if (PayrollJournal::read(own)) continue;  // settled first
      } catch (const rt::Error&) {
        continue;  // damaged: the employee waits for it to be checked by hand
      }
    }
    rt::db::File::rename(path, own);
  }
}
}  // namespace zus
