// The journal of one save of the edit form: its file and its text.
#include "zus/register/save_journal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/core/std_dates.h"
#include "runtime/db/file.h"
#include "zus/shell/employee_journal.h"

namespace zus {
namespace {

constexpr size_t kMaxJournalBytes = 4096;
constexpr const char* kIntent = "ZAPIS";
constexpr const char* kDeletion = "USUN";
constexpr const char* kEnd = "KONIEC";

[[noreturn]] void damaged(const std::string& path) {
  throw rt::Error(rt::ErrorKind::Corrupt, "Corruption detected: the journal of a register save is damaged", "open",
                  path);
}

bool parseWhole(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

bool parseInt(const std::string& s, int& out) {
  int64_t v = 0;
  if (!parseWhole(s, v) || v < -1000000 || v > 1000000) return false;
  out = int(v);
  return true;
}

// DTOS text (eight digits, or eight blanks for the empty date).
bool parseDate(const std::string& s, int32_t& out) {
  if (s == std::string(8, ' ')) {
    out = 0;
    return true;
  }
  if (s.size() != 8 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = rt::makeDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)), std::stoi(s.substr(6, 2)));
  return out != 0;
}

bool parseFlag(const std::string& s, bool& out) {
  if (s != "T" && s != "F") return false;
  out = s == "T";
  return true;
}

std::string flagText(bool b) { return b ? "T" : "F"; }

std::string countersText(const EmployeeCounters& c) {
  return std::to_string(c.sickness) + "\t" + std::to_string(c.care) + "\t" + std::to_string(c.family);
}

}  // namespace

std::string SaveJournal::pathFor(const std::string& dir, const std::string& nr) {
  return employeeJournalPath(dir, "ZAPIS_", nr);
}

void SaveJournal::write(const std::string& path, const SaveIntent& i) {
  const SavedImage& r = i.record;
  if (!plainJournalField(r.nr) || !plainJournalField(r.kind))
    throw rt::Error(rt::ErrorKind::Write, "A value cannot be noted in the journal of a register save", "write", path);
  std::string text = std::string(i.deletion ? kDeletion : kIntent) + "\n" + r.nr + "\t" + std::to_string(i.likeBefore) + "\t" +
                     rt::dtos(r.to) + "\t" + rt::dtos(r.from) + "\t" + r.kind + "\t" + std::to_string(r.days) +
                     "\t" + flagText(r.counted) + "\t" + flagText(r.childCare) + "\n" + countersText(i.before) +
                     "\t" + countersText(i.after) + "\t" + (i.sickPayStart ? rt::dtos(*i.sickPayStart) : "-") +
                     "\t" + (i.lastSicknessEnd ? rt::dtos(*i.lastSicknessEnd) : "-") + "\n";
  text += std::string(kEnd) + " " + journalChecksum(text) + "\n";
  const std::string fresh = temporaryOf(path);
  rt::db::File f = rt::db::File::create(fresh);
  try {
    f.writeExact(0, text.data(), text.size());
    f.renameTo(path);
    // On the disk, name and all, before either table is written: a power cut after the record's
    // write then finds the journal whole. The file's sync commits the file system's journal, and
    // with it the rename before it (ext4, XFS, btrfs; a network file system renames on the
    // server at once).
    f.sync();
  } catch (...) {
    rt::db::File::removeQuietly(fresh);
    throw;
  }
}

std::optional<SaveIntent> SaveJournal::read(const std::string& path) {
  // Asked of a listing: another workstation's killed save may have left it since this one last
  // looked, which a stat may not yet show.
  if (!rt::db::File::listed(path)) return std::nullopt;
  rt::db::File f = rt::db::File::open(path, rt::db::File::Access::ReadOnly);
  std::string text(kMaxJournalBytes, '\0');
  text.resize(f.readSome(0, text.data(), text.size()));
  // Its name reached the disk before its text, which is synced before either table is written:
  // the change never began.
  if (text.find_first_not_of('\0') == std::string::npos) return std::nullopt;
  std::vector<std::string> lines = splitJournalText(text, '\n');
  if (lines.size() != 5 || !lines[4].empty() || (lines[0] != kIntent && lines[0] != kDeletion)) damaged(path);
  const size_t body = lines[0].size() + lines[1].size() + lines[2].size() + 3;
  if (lines[3] != std::string(kEnd) + " " + journalChecksum(text.substr(0, body))) damaged(path);

  std::vector<std::string> rec = splitJournalText(lines[1], '\t'), counters = splitJournalText(lines[2], '\t');
  if (rec.size() != 8 || counters.size() < 7 || counters.size() > 8) damaged(path);
  SaveIntent i;
  i.deletion = lines[0] == kDeletion;
  SavedImage& r = i.record;
  r.nr = rec[0];
  r.kind = rec[4];
  if (!parseInt(rec[1], i.likeBefore) || !parseDate(rec[2], r.to) || !parseDate(rec[3], r.from) ||
      !parseInt(rec[5], r.days) || !parseFlag(rec[6], r.counted) || !parseFlag(rec[7], r.childCare))
    damaged(path);
  if (!parseInt(counters[0], i.before.sickness) || !parseInt(counters[1], i.before.care) ||
      !parseInt(counters[2], i.before.family) || !parseInt(counters[3], i.after.sickness) ||
      !parseInt(counters[4], i.after.care) || !parseInt(counters[5], i.after.family))
    damaged(path);
  if (counters[6] != "-") {
    int32_t start = 0;
    if (!parseDate(counters[6], start)) damaged(path);
    i.sickPayStart = start;
  }
  if (counters.size() == 8 && counters[7] != "-") {
    int32_t end = 0;
    if (!parseDate(counters[7], end)) damaged(path);
    i.lastSicknessEnd = end;
  }
  return i;
}

std::string SaveJournal::temporaryOf(const std::string& path) { return path + ".tmp"; }

void SaveJournal::remove(const std::string& path) {
  for (const std::string& p : {temporaryOf(path), path})
    if (int err = rt::db::File::removeQuietly(p); err != 0 && err != ENOENT)
      throw rt::Error(rt::ErrorKind::Write, "The journal of a register save cannot be removed", "remove", p);
}

}  // namespace zus
