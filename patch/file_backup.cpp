// Setting files aside in the installed system, journalling them and putting them back.
#include "patch/file_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "patch/areas.h"
#include "patch/messages.h"
#include "patch/run_steps.h"
#include "patch/table_hold.h"
#include "runtime/core/error.h"
#include "runtime/db/file.h"

namespace fs = std::filesystem;

namespace patch {

namespace {

rt::Error backupError(const std::string& file, int code) {
  return rt::Error(rt::ErrorKind::Write, "Write error", "backup", file, code);
}

// Syncs a file through the table layer's file seam; rt::Error naming it when that fails.
void syncFile(const std::string& path) { rt::db::File::open(path, rt::db::File::Access::ReadOnly).sync(); }

// Syncs the directory that holds `path`. The names changed there stand without it; only their
// durability is then left to the system.
void trySyncDirectoryOf(const std::string& path) {
  try {
    rt::db::File::syncDirectoryOf(path);
  } catch (const rt::Error&) {
  }
}

// The system's error code of a failed file operation.
int codeOf(const rt::Error& e) { return e.osCode() ? e.osCode() : EIO; }

// A file's modification time in nanoseconds, as the journal notes it.
int64_t mtimeNs(const struct stat& st) {
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A copy of `from` made as the new file `to` through the table layer's file seam, and synced;
// rt::Error naming the file that failed.
void copySynced(const std::string& from, const std::string& to) {
  rt::db::File in = rt::db::File::open(from, rt::db::File::Access::ReadOnly);
  rt::db::File out = rt::db::File::create(to);
  std::vector<char> chunk(1 << 16);
  uint64_t off = 0;
  for (size_t n; (n = in.readSome(off, chunk.data(), chunk.size())) > 0; off += n)
    out.writeExact(off, chunk.data(), n);
  out.sync();
}

// A copy made beside the file (the copies lie on another file system), synced before it replaces
// the file.
int copyBeside(const std::string& copy, const std::string& target, std::string& temporary) {
  temporary = rt::db::File::siblingTemporary(target);
  try {
    copySynced(copy, temporary);
    return 0;
  } catch (const rt::Error& e) {
    return codeOf(e);
  }
}

// Puts one saved file back: its copy is renamed over it, which needs no free room (the file keeps
// its mode and owner, a symbolic link stays and its target is replaced); a copy that is already
// gone was renamed back by an earlier restore. Returns 0 or the system's error code.
int putBack(const std::string& copy, const std::string& path) {
  std::string target = rt::db::File::replacementTarget(path);
  if (copy.empty()) {
    const int err = rt::db::File::removeQuietly(target);
    return err == ENOENT ? 0 : err;
  }
  struct stat st;
  if (::stat(copy.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  int code = 0;
  try {
    rt::db::File::putInPlace(copy, path);
    return 0;
  } catch (const rt::Error& e) {
    code = codeOf(e);
  }
  if (code != EXDEV) return code;
  // The copies lie on another file system: a copy beside the file goes in its place.
  std::string temporary;
  code = copyBeside(copy, target, temporary);
  if (code == 0) {
    try {
      rt::db::File::putInPlace(temporary, path);
      // The copy and the file lie in directories synced apart: the file's new name reaches the
      // disk before the copy's removal may, or a power cut could keep the removal alone. When
      // that sync fails the copy stays and goes back once more at the next start.
      rt::db::File::syncDirectoryOf(target);
    } catch (const rt::Error& e) {
      code = codeOf(e);
    }
  }
  if (code != 0) {
    rt::db::File::removeQuietly(temporary);  // gone already when the rename went through
    return code;
  }
  // The copy went back as the rename does it: gone, so that a restart knows this file is back.
  rt::db::File::removeQuietly(copy);
  return 0;
}

bool isNumber(const std::string& s, size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, and a value the number type holds: a damaged line is refused, not half read.
template <typename Number>
bool readNumber(const std::string& s, Number& value) {
  if (!isNumber(s, 20)) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// No control byte: a system call cuts a path at a NUL, and would reach a file no line names.
bool plainText(const std::string& s) {
  return std::none_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

bool inside(const fs::path& file, const fs::path& root) {
  if (root.empty()) return false;
  std::string f = file.string(), r = root.string();
  if (r.back() != '/') r += '/';
  return f.size() > r.size() && f.compare(0, r.size(), r) == 0;
}

fs::path normalPath(const std::string& p) {
  fs::path n = fs::path(p).lexically_normal();
  if (n.has_filename()) return n;
  return n.parent_path();
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace

FileBackup::FileBackup(std::string dir) : dir_(std::move(dir)) {}

FileBackup::~FileBackup() = default;

std::string FileBackup::journalLine(const Saved& s) {
  std::string line = s.lockFile + "\t" + s.path + "\t" + s.copy;
  if (s.noted) line += "\t" + std::to_string(s.size) + "\t" + std::to_string(s.mtime);
  return line + "\n";
}

std::string FileBackup::returningLine(const Saved& s) {
  return s.lockFile + "\t" + s.path + "\t" + s.copy + "\t" + kReturningMark + "\n";
}

void FileBackup::openJournal() {
  if (journal_.isOpen()) return;
  std::error_code ec;
  bool made = fs::create_directories(dir_, ec);
  if (ec) throw backupError(dir_, ec.value());
  std::string name = journalName();
  try {
    journal_ = rt::db::File::openOrCreate(name);
    dropCutShortLine();
  } catch (const rt::Error& e) {
    throw backupError(name, codeOf(e));
  }
  // The journal outlives a power cut only with its name and its directory's name on the disk.
  trySyncDirectoryOf(name);
  if (made) trySyncDirectoryOf(dir_);
}

// A line without its newline was being appended when a kill or a power cut came: it never
// counted, and a line appended after it would join it into one damaged line.
void FileBackup::dropCutShortLine() {
  std::string text(journal_.size(), '\0');
  text.resize(journal_.readSome(0, text.data(), text.size()));
  size_t newline = text.rfind('\n');
  journalEnd_ = newline == std::string::npos ? 0 : newline + 1;
  if (journalEnd_ == text.size()) return;
  journal_.truncate(journalEnd_);
  journal_.sync();
}

// Lines go after the last whole line the journal took: whatever a failed append left past it is
// cut off first, so no line is ever written after part of another.
void FileBackup::appendJournal(const std::string& lines) {
  try {
    if (journal_.size() != journalEnd_) journal_.truncate(journalEnd_);
    journal_.writeExact(journalEnd_, lines.data(), lines.size());
    journal_.sync();
    journalEnd_ += lines.size();
  } catch (const rt::Error& e) {
    try {
      journal_.truncate(journalEnd_);
    } catch (const rt::Error&) {
      // The next append cuts it off, or fails too.
    }
    throw backupError(journalName(), codeOf(e));
  }
}

// The new journal is written whole beside the old one and renamed over it: a kill at any moment
// leaves one of the two whole. The old one names more files than the new, whose copies are gone
// or are put back once more with the same bytes.
void FileBackup::rewriteJournal() {
  std::string name = journalName();
  std::string fresh = name + ".nowy";
  // A copy already on its way back keeps its note: it may be gone by now.
  std::string text;
  for (const Saved& s : saved_) text += journalLine(s) + (s.returning ? returningLine(s) : "");
  try {
    rt::db::File out = rt::db::File::create(fresh);
    out.writeExact(0, text.data(), text.size());
    out.sync();
    out.close();
    reachStep(kStepJournalRewriting);
    rt::db::File::rename(fresh, name);
  } catch (const rt::Error&) {
    rt::db::File::removeQuietly(fresh);
    return;
  }
  trySyncDirectoryOf(name);
  journal_.close();
  try {
    journal_ = rt::db::File::open(name);
    journalEnd_ = text.size();
  } catch (const rt::Error&) {
    // A later line cannot be appended: the next save reports it.
  }
}

void FileBackup::save(const std::string& path, const std::string& lockFile) { saveAll({{path, lockFile}}); }

void FileBackup::saveAll(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string lines;
  std::vector<Saved> fresh;
  std::vector<Saved*> renoted;
  for (const auto& [path, lockFile] : files) {
    std::error_code ec;
    std::string p = fs::absolute(path, ec).lexically_normal().string();
    auto same = [&](const Saved& s) { return s.path == p; };
    if (std::any_of(fresh.begin(), fresh.end(), same)) continue;
    auto it = std::find_if(saved_.begin(), saved_.end(), same);
    if (it != saved_.end()) {
      // Changed again by a later group: the size and time noted before no longer hold, once the
      // journal says so.
      if (it->noted) {
        Saved unnoted = *it;
        unnoted.noted = false;
        lines += journalLine(unnoted);
        renoted.push_back(&*it);
      }
      continue;
    }
    openJournal();
    Saved s{lockFile.empty() ? p : fs::absolute(lockFile, ec).lexically_normal().string(), p, {}};
    if (fs::is_regular_file(p, ec)) {
      s.copy = std::to_string(++next_);
      std::string copy = copyPath(s);
      try {
        copySynced(p, copy);
      } catch (const rt::Error& e) {
        throw backupError(e.file(), codeOf(e));
      }
    }
    lines += journalLine(s);
    fresh.push_back(std::move(s));
  }
  // The journal names a file only once its copy is whole on the disk under its name: a run killed
  // (or a power cut) before the line has not changed the file yet.
  if (std::any_of(fresh.begin(), fresh.end(), [](const Saved& s) { return !s.copy.empty(); })) {
    try {
      rt::db::File::syncDirectory(dir_);
    } catch (const rt::Error& e) {
      throw backupError(dir_, codeOf(e));
    }
  }
  if (!lines.empty()) appendJournal(lines);
  for (Saved* s : renoted) s->noted = false;
  for (Saved& s : fresh) saved_.push_back(std::move(s));
}

void FileBackup::saveTable(const std::string& tablePath) {
  fs::path p(tablePath);
  fs::path dir = p.parent_path();
  std::string stem = p.stem().string();
  std::vector<std::pair<std::string, std::string>> files{{tablePath, tablePath}};
  // Companion files are found in any letter case, as the table layer finds them.
  std::error_code ec;
  for (const char* ext : {".fpt", ".cdx"}) {
    bool found = false;
    std::string want = stem + ext;
    for (const auto& entry : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
      std::string name = entry.path().filename().string();
      if (name.size() == want.size() &&
          std::equal(name.begin(), name.end(), want.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        files.push_back({entry.path().string(), tablePath});
        found = true;
      }
    }
    // A structural index that the group creates is removed again on restore.
    if (!found) files.push_back({(dir / want).string(), tablePath});
  }
  saveAll(files);
}

void FileBackup::noteGroupEnd() {
  std::string lines;
  for (Saved& s : saved_) {
    struct stat st;
    if (s.noted || ::stat(s.path.c_str(), &st) != 0) continue;
    s.noted = true;
    s.size = uint64_t(st.st_size);
    s.mtime = mtimeNs(st);
    lines += journalLine(s);
  }
  if (!lines.empty()) appendJournal(lines);
}

std::vector<FileBackup::Left> FileBackup::restore() {
  // Tables in the reverse order of their first saving; within a table its companions first and
  // the table file last, so another program that opens the table meanwhile meets our hold.
  std::vector<std::string> tables;
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
    if (std::find(tables.begin(), tables.end(), it->lockFile) == tables.end())
      tables.push_back(it->lockFile);
  std::vector<Left> left;
  std::vector<const Saved*> kept;
  auto filesOf = [&](const std::string& table) {
    std::vector<Saved*> files;
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      if (it->lockFile == table) files.push_back(&*it);
    std::stable_partition(files.begin(), files.end(), [&](const Saved* s) { return s->path != table; });
    return files;
  };
  auto putTableBack = [&](const std::string& table, const std::vector<Saved*>& files) {
    int failure = 0;
    for (const Saved* s : files) {
      int code = failure ? failure : putBack(s->copy.empty() ? "" : copyPath(*s), s->path);
      if (code == 0) continue;
      failure = code;
      kept.push_back(s);
    }
    trySyncDirectoryOf(rt::db::File::replacementTarget(table));
    if (failure) left.push_back({table, causeText(failure), false});
  };
  // Tables whose note the journal could not take (a full disk), with the cause.
  std::vector<std::pair<std::string, int>> unnoted;
  for (const std::string& table : tables) {
    std::vector<Saved*> files = filesOf(table);
    auto gone = [&](const Saved* s) {
      struct stat st;
      return !s->copy.empty() && ::stat(copyPath(*s).c_str(), &st) != 0;
    };
    // A copy gone without a note that it was being put back is lost: the table keeps its lines.
    auto lost = std::find_if(files.begin(), files.end(), [&](const Saved* s) { return gone(s) && !s->returning; });
    if (lost != files.end()) {
      left.push_back({table, "Brak kopii " + pathLine(copyPath(**lost)) + " pliku " +
                                 rt::db::File::nameOf((*lost)->path), false});
      kept.insert(kept.end(), files.begin(), files.end());
      continue;
    }
    // A table whose own copy is back already was put back whole by an earlier restore.
    const Saved* own = files.back()->path == table ? files.back() : nullptr;
    if (own && gone(own)) continue;
    TableHold hold(table);
    if (!hold.held()) {
      left.push_back({table, "Baza jest uzywana przez inny program.", true});
      kept.insert(kept.end(), files.begin(), files.end());
      continue;
    }
    // Noted before the first rename: a copy that is gone after a kill is then known to be back.
    std::string notes;
    for (Saved* s : files)
      if (!s->copy.empty() && !s->returning) notes += returningLine(*s);
    if (!notes.empty()) {
      try {
        appendJournal(notes);
        for (Saved* s : files) s->returning = !s->copy.empty();
      } catch (const rt::Error& e) {
        unnoted.push_back({table, codeOf(e)});
        continue;
      }
    }
    putTableBack(table, files);
  }
  // A table the journal could not note goes back only when every other one is back and it can be
  // held with the rest: the journal is then removed, and never names a copy gone without its note.
  // Otherwise it stays with its copies for the next start, as a table another program holds. (A
  // kill while it goes back leaves such a copy, which the next start reports rather than guess.)
  std::vector<std::unique_ptr<TableHold>> holds;
  bool allBack = kept.empty();
  for (size_t i = 0; allBack && i < unnoted.size(); ++i) {
    holds.push_back(std::make_unique<TableHold>(unnoted[i].first));
    allBack = holds.back()->held();
  }
  for (const auto& [table, code] : unnoted) {
    std::vector<Saved*> files = filesOf(table);
    if (allBack) {
      putTableBack(table, files);
    } else {
      left.push_back({table, causeText(code), false});
      kept.insert(kept.end(), files.begin(), files.end());
    }
  }
  holds.clear();
  if (kept.empty()) {
    // Every file is back: the journal's removal ends the restore as it ends an update.
    if (!removeJournal()) left.push_back({journalName(), causeText(errno), false});
    return left;
  }
  std::vector<Saved> remaining;
  for (const Saved& s : saved_)
    if (std::find(kept.begin(), kept.end(), &s) != kept.end()) remaining.push_back(s);
  saved_ = std::move(remaining);
  rewriteJournal();
  return left;
}

void FileBackup::noteWritten(const std::string& path) {
  std::error_code ec;
  written_.insert(fs::absolute(path, ec).lexically_normal().string());
}

// Every file the run saved or wrote, and every directory whose names it changed (the ones they
// lie in up to the installed system, the backup directory, the installed system itself).
void FileBackup::syncWritten() {
  std::error_code ec;
  const fs::path system = normalPath(fs::absolute(dir_, ec).string()).parent_path();
  std::set<std::string> files = written_, dirs{system.string(), normalPath(dir_).string()};
  for (const Saved& s : saved_) files.insert(s.path);
  for (const std::string& f : files) {
    for (const std::string& name : {f, rt::db::File::replacementTarget(f)}) {
      for (fs::path d = fs::path(name).parent_path(); inside(d, system); d = d.parent_path())
        dirs.insert(d.string());
      dirs.insert(fs::path(name).parent_path().string());
    }
    try {
      syncFile(rt::db::File::replacementTarget(f));
    } catch (const rt::Error& e) {
      if (e.osCode() != ENOENT) throw;  // a file the run made and removed again
    }
  }
  for (const std::string& d : dirs) rt::db::File::syncDirectory(d);
}

bool FileBackup::discard() {
  syncWritten();
  written_.clear();
  return removeJournal();
}

bool FileBackup::removeJournal() {
  journal_.close();
  std::error_code ec;
  if (!fs::exists(dir_, ec)) {
    saved_.clear();
    return true;
  }
  std::string name = journalName();
  reachStep(kStepJournalRemoving);
  if (int err = rt::db::File::removeQuietly(name); err != 0 && err != ENOENT) {
    // The journal stands, and so do the files it names: the restore that follows puts them back
    // and notes it there.
    try {
      journal_ = rt::db::File::open(name);
    } catch (const rt::Error&) {
      // Its notes cannot be added: the next start puts the files back once more.
    }
    errno = err;
    return false;
  }
  saved_.clear();
  trySyncDirectoryOf(name);
  reachStep(kStepJournalRemoved);
  // Without the journal the copies are leftovers that the next start removes too.
  for (const auto& entry : fs::directory_iterator(dir_, ec)) {
    fs::remove(entry.path(), ec);
    reachStep(kStepCopyRemoved);
  }
  fs::remove_all(dir_, ec);
  return true;
}

FileBackup::Recovery FileBackup::recoverUnfinished(const std::string& dir,
                                                   const std::string& updateDir) {
  Recovery r;
  std::string name = journalName(dir);
  std::error_code ec;
  if (!fs::exists(name, ec)) {
    fs::remove_all(dir, ec);  // copies of a run that ended, or was killed before its first line
    return r;
  }
  fs::path backupDir = normalPath(fs::absolute(dir, ec).string());
  fs::path system = backupDir.parent_path();
  fs::path update = updateDir.empty() ? fs::path() : normalPath(fs::absolute(updateDir, ec).string());
  FileBackup backup(dir);
  std::ifstream in(name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only lines ended by their newline count: one cut short by the kill named a file not yet
  // touched.
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (line.empty()) continue;
    std::vector<std::string> f = splitTabs(line);
    uint64_t size = 0;
    int64_t mtime = 0;
    const bool returning = f.size() == 4 && f[3] == kReturningMark;
    bool fine = (f.size() == 3 || (returning && !f[2].empty()) ||
                 (f.size() == 5 && readNumber(f[3], size) && readNumber(f[4], mtime))) &&
                (f[2].empty() || isNumber(f[2], 9)) && plainText(f[0]) && plainText(f[1]);
    fs::path lock = fine ? normalPath(f[0]) : fs::path(), path = fine ? normalPath(f[1]) : fs::path();
    if (fine && !fs::is_directory(path.parent_path(), ec)) {
      // That file no longer belongs to anything the installed system uses.
      if (std::find(r.dropped.begin(), r.dropped.end(), path.string()) == r.dropped.end())
        r.dropped.push_back(path.string());
      continue;
    }
    for (const fs::path* p : {&lock, &path})
      if (!(inside(*p, system) || inside(*p, update)) || *p == backupDir || inside(*p, backupDir))
        fine = false;
    if (!fine) {
      r.badLine = line;
      r.dropped.clear();
      return r;
    }
    Saved s{lock.string(), path.string(), f[2]};
    auto same = std::find_if(backup.saved_.begin(), backup.saved_.end(),
                             [&](const Saved& o) { return o.path == s.path; });
    bool sameCopy = same != backup.saved_.end() && same->copy == s.copy && same->lockFile == s.lockFile;
    if (returning) {
      // The note of a copy being put back follows the line that names that copy.
      if (!sameCopy) {
        r.badLine = line;
        r.dropped.clear();
        return r;
      }
      same->returning = true;
      continue;
    }
    if (f.size() == 5) {
      s.noted = true;
      s.size = size;
      s.mtime = mtime;
    }
    if (same == backup.saved_.end()) backup.saved_.push_back(std::move(s));
    else if (sameCopy) *same = std::move(s);
    else {
      r.badLine = line;
      r.dropped.clear();
      return r;
    }
  }
  // A copy gone without the note that it was being put back was lost, not put back: the user
  // decides what the file should be.
  for (const Saved& s : backup.saved_) {
    struct stat st;
    if (s.copy.empty() || s.returning || ::stat(backup.copyPath(s).c_str(), &st) == 0) continue;
    r.lostCopy = backup.copyPath(s);
    r.lostFile = s.path;
    r.dropped.clear();
    return r;
  }
  // A table changed after the run stopped keeps that change: its copy waits for the user.
  for (const Saved& s : backup.saved_) {
    struct stat st;
    if (!s.noted) continue;
    if (!s.copy.empty() && ::stat(backup.copyPath(s).c_str(), &st) != 0) continue;  // already back
    bool present = ::stat(s.path.c_str(), &st) == 0;
    if (!present && s.copy.empty()) continue;  // a file the run made, already removed again
    bool same = present && uint64_t(st.st_size) == s.size &&
                mtimeNs(st) == s.mtime;
    if (!same && std::find(r.changed.begin(), r.changed.end(), s.lockFile) == r.changed.end())
      r.changed.push_back(s.lockFile);
  }
  if (!r.changed.empty()) return r;
  try {
    backup.journal_ = rt::db::File::open(name);
    backup.dropCutShortLine();
  } catch (const rt::Error&) {
    // A journal that cannot be written to takes no note: its tables stay for the next start.
  }
  size_t before = backup.saved_.size();
  r.left = backup.restore();
  r.restored = int(before - backup.saved_.size());
  return r;
}

void restoreRun(FileBackup& backup) {
  if (backup.empty()) return;
  std::vector<FileBackup::Left> left = backup.restore();
  if (left.empty() || backup.leftShown_) return;
  backup.leftShown_ = true;
  std::vector<std::string> lines{"Nie mozna przywrocic plikow sprzed uzupelnienia"};
  addLeftLines(lines, left);
  lines.push_back("Zostana przywrocone przy nastepnym uruchomieniu uzupelnienia.");
  warn(lines);
}

void restoreRunAndCloseAreas(FileBackup& backup) {
  restoreRun(backup);
  closeAllAreas(false);
}

void addLeftLines(std::vector<std::string>& lines, const std::vector<FileBackup::Left>& left) {
  for (const FileBackup::Left& l : left) {
    lines.push_back(pathLine(l.table));
    lines.push_back("  " + l.cause);
  }
}

}  // namespace patch
