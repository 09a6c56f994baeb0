// Setting files aside in the installed system, journalling them and putting them back.
#include "patch/file_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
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

// The directory whose entry names the file a copy is put back as.
std::string directoryOfName(const std::string& path) {
  return fs::path(rt::db::File::replacementTarget(path)).parent_path().string();
}

// The system's error code of a failed file operation.
int codeOf(const rt::Error& e) { return e.osCode() ? e.osCode() : EIO; }

// A file's modification time as an earlier installer noted it: nanoseconds since 1970, counted
// without a sign (a time before 1970 wraps round, as one far ahead does, and compares all the same).
uint64_t noteTime(const struct stat& st) {
  return uint64_t(int64_t(st.st_mtim.tv_sec)) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
}

// The digest of a file's bytes the journal notes (64-bit FNV-1a), read through `file` from its
// start; `size` is set to the bytes read.
uint64_t digestOf(const rt::db::File& file, uint64_t& size) {
  uint64_t digest = 14695981039346656037u;
  std::vector<char> chunk(1 << 16);
  uint64_t off = 0;
  for (size_t n; (n = file.readSome(off, chunk.data(), chunk.size())) > 0; off += n)
    for (size_t i = 0; i < n; ++i) digest = (digest ^ static_cast<unsigned char>(chunk[i])) * 1099511628211u;
  size = off;
  return digest;
}

// The digest of the file `path` as it is now; none when it cannot be read (it then counts as
// changed: nothing is put back over a file that cannot be compared).
std::optional<uint64_t> digestNow(const std::string& path) {
  try {
    uint64_t size = 0;
    return digestOf(rt::db::File::open(path, rt::db::File::Access::ReadOnly), size);
  } catch (const rt::Error&) {
    return std::nullopt;
  }
}

// A name the journal cannot hold is refused before its file is touched.
void requireNameable(const std::string& path) {
  if (BackupJournalLine::canName(path)) return;
  throw rt::userError(rt::ErrorKind::Argument, "Nazwa pliku zawiera znak sterujacy (tabulator, koniec wiersza)",
                      {}, controlBytesShown(path));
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

// Where the files a journal names may lie: in the installed system (the backup directory's
// parent) or the update directory, never in the backup directory itself.
struct JournalPlaces {
  fs::path backupDir, system, update;

  JournalPlaces(const std::string& dir, const std::string& updateDir) {
    std::error_code ec;
    backupDir = normalPath(fs::absolute(dir, ec).string());
    system = backupDir.parent_path();
    if (!updateDir.empty()) update = normalPath(fs::absolute(updateDir, ec).string());
  }
  bool allowFile(const fs::path& p) const {
    return (inside(p, system) || inside(p, update)) && p != backupDir && !inside(p, backupDir);
  }
  bool allow(const BackupJournalLine& line) const { return allowFile(line.lockFile) && allowFile(line.path); }
};

// The lines of a file that end with their newline, empty ones left out: a line cut short by a
// kill named a file not yet touched.
std::vector<std::string> wholeLinesOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    if (end > start) lines.push_back(text.substr(start, end - start));
  return lines;
}

}  // namespace

FileBackup::FileBackup(std::string dir, std::string updateDir)
    : dir_(std::move(dir)), updateDir_(std::move(updateDir)) {}

bool FileBackup::journalMayName(const std::string& path) const {
  std::error_code ec;
  return JournalPlaces(dir_, updateDir_).allowFile(normalPath(fs::absolute(path, ec).string()));
}

FileBackup::~FileBackup() = default;

bool FileBackup::copyGone(const Saved& s) const {
  struct stat st;
  return !s.line.copy.empty() && ::stat(copyPath(s).c_str(), &st) != 0;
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
  // The journal outlives a power cut only with its name and its directory's name on the disk: no
  // file is changed on its word before they are. A failed sync fails the save; the journal is
  // closed, so that a later save syncs them again.
  try {
    rt::db::File::syncDirectoryOf(name);
    if (made) rt::db::File::syncDirectoryOf(dir_);
  } catch (const rt::Error& e) {
    journal_.close();
    throw backupError(e.file(), codeOf(e));
  }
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
  for (const Saved& s : saved_) text += s.line.toText() + (s.returning ? s.line.returningNote().toText() : "");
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
  // Without this sync a power cut may keep the old journal, which names every file the new one
  // does and more, each of them back already (its note says so) or put back again from its copy:
  // a failure leaves nothing wrong behind.
  try {
    rt::db::File::syncDirectoryOf(name);
  } catch (const rt::Error&) {
  }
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
  for (const auto& [path, lockFile] : files) {
    requireNameable(path);
    requireNameable(lockFile);
  }
  std::string lines;
  std::vector<Saved> fresh;
  std::vector<Saved*> renoted;
  for (const auto& [path, lockFile] : files) {
    std::error_code ec;
    std::string p = fs::absolute(path, ec).lexically_normal().string();
    auto same = [&](const Saved& s) { return s.line.path == p; };
    if (std::any_of(fresh.begin(), fresh.end(), same)) continue;
    auto it = std::find_if(saved_.begin(), saved_.end(), same);
    if (it != saved_.end()) {
      // Changed again by a later group: the size and time noted before no longer hold, once the
      // journal says so.
      if (it->line.noted) {
        BackupJournalLine unnoted = it->line;
        unnoted.noted = false;
        lines += unnoted.toText();
        renoted.push_back(&*it);
      }
      continue;
    }
    openJournal();
    Saved s{{lockFile.empty() ? p : fs::absolute(lockFile, ec).lexically_normal().string(), p, {}}};
    if (fs::is_regular_file(p, ec)) {
      s.line.copy = std::to_string(++next_);
      std::string copy = copyPath(s);
      try {
        copySynced(p, copy);
      } catch (const rt::Error& e) {
        throw backupError(e.file(), codeOf(e));
      }
    }
    lines += s.line.toText();
    fresh.push_back(std::move(s));
  }
  // The journal names a file only once its copy is whole on the disk under its name: a run killed
  // (or a power cut) before the line has not changed the file yet.
  if (std::any_of(fresh.begin(), fresh.end(), [](const Saved& s) { return !s.line.copy.empty(); })) {
    try {
      rt::db::File::syncDirectory(dir_);
    } catch (const rt::Error& e) {
      throw backupError(dir_, codeOf(e));
    }
  }
  if (!lines.empty()) appendJournal(lines);
  for (Saved* s : renoted) s->line.noted = false;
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

// A note stands for the file as the disk keeps it: each file, and the directory that holds its
// name, is synced before its note, or a power cut after the note could leave an older file that
// the next start takes for one changed since, and keeps. The note holds what the file's sync
// keeps, its bytes (their digest, read back after the sync) and its size, and not its time: a
// data sync does not carry the time to the disk, so a file the cut left whole could come back
// older than its note.
void FileBackup::noteGroupEnd() {
  std::vector<std::pair<Saved*, BackupJournalLine>> notes;
  std::set<std::string> dirs;
  std::string lines;
  for (Saved& s : saved_) {
    struct stat st;
    if (s.line.noted || ::stat(s.line.path.c_str(), &st) != 0) continue;
    rt::db::File file = rt::db::File::open(s.line.path, rt::db::File::Access::ReadOnly);
    file.sync();
    dirs.insert(directoryOfName(s.line.path));
    BackupJournalLine note = s.line;
    note.noted = true;
    note.digest = digestOf(file, note.size);
    note.mtime.reset();
    lines += note.toText();
    notes.push_back({&s, std::move(note)});
  }
  for (const std::string& d : dirs) rt::db::File::syncDirectory(d);
  if (lines.empty()) return;
  appendJournal(lines);
  for (auto& [saved, note] : notes) saved->line = std::move(note);
}

// A restore takes the tables in turn, then those whose note the journal could not take, and ends
// with the journal: removed when every file is back, else rewritten with the lines of the files
// that stay.
class FileBackup::Restoring {
 public:
  explicit Restoring(FileBackup& backup) : backup_(backup) {}

  std::vector<Left> run() {
    for (const std::string& table : tablesInRestoreOrder()) restoreTable(table);
    restoreUnnotedTables();
    if (kept_.empty()) endByRemovingJournal();
    else endByRewritingJournal();
    return std::move(left_);
  }

 private:
  // Tables in the reverse order of their first saving.
  std::vector<std::string> tablesInRestoreOrder() const {
    std::vector<std::string> tables;
    for (auto it = backup_.saved_.rbegin(); it != backup_.saved_.rend(); ++it)
      if (std::find(tables.begin(), tables.end(), it->line.lockFile) == tables.end())
        tables.push_back(it->line.lockFile);
    return tables;
  }

  // A table's files: its companions first and the table file last, so another program that opens
  // the table meanwhile meets our hold.
  std::vector<Saved*> filesOf(const std::string& table) {
    std::vector<Saved*> files;
    for (auto it = backup_.saved_.rbegin(); it != backup_.saved_.rend(); ++it)
      if (it->line.lockFile == table) files.push_back(&*it);
    std::stable_partition(files.begin(), files.end(), [&](const Saved* s) { return s->line.path != table; });
    return files;
  }

  void restoreTable(const std::string& table) {
    std::vector<Saved*> files = filesOf(table);
    // A copy gone without a note that it was being put back is lost: the table keeps its lines.
    auto lost = std::find_if(files.begin(), files.end(), [&](const Saved* s) { return backup_.copyLost(*s); });
    if (lost != files.end()) {
      leaveTable(files, {table, "Brak kopii " + pathLine(backup_.copyPath(**lost)) + " pliku " +
                                    rt::db::File::nameOf((*lost)->line.path), false});
      return;
    }
    // A table whose own copy is back already was put back whole by an earlier restore, which may
    // have been cut short before its names stood on the disk.
    if (files.back()->line.path == table && backup_.copyGone(*files.back())) {
      if (int code = syncNamesOf(files)) leaveTable(files, {table, causeText(code), false});
      return;
    }
    TableHold hold(table);
    if (!hold.held()) {
      leaveTable(files, {table, "Baza jest uzywana przez inny program.", true});
      return;
    }
    if (noteReturning(table, files)) putTableBack(table, files);
  }

  // Noted before the first rename: a copy that is gone after a kill is then known to be back.
  // False when the journal cannot take the note (a full disk): the table waits with the cause.
  bool noteReturning(const std::string& table, const std::vector<Saved*>& files) {
    std::string notes;
    for (const Saved* s : files)
      if (!s->line.copy.empty() && !s->returning) notes += s->line.returningNote().toText();
    if (notes.empty()) return true;
    try {
      backup_.appendJournal(notes);
    } catch (const rt::Error& e) {
      unnoted_.push_back({table, codeOf(e)});
      return false;
    }
    for (Saved* s : files) s->returning = !s->line.copy.empty();
    return true;
  }

  // The table's files go back in turn; from the first that fails on, they keep their copies.
  void putTableBack(const std::string& table, const std::vector<Saved*>& files) {
    int failure = 0;
    for (const Saved* s : files) {
      int code = failure ? failure : putBack(s->line.copy.empty() ? "" : backup_.copyPath(*s), s->line.path);
      if (code == 0) continue;
      failure = code;
      kept_.push_back(s);
    }
    // The files put back before a failure keep their lines only when their names may not stand.
    const int unsynced = syncNamesOf(files);
    if (unsynced)
      for (const Saved* s : files)
        if (std::find(kept_.begin(), kept_.end(), s) == kept_.end()) kept_.push_back(s);
    if (failure || unsynced) left_.push_back({table, causeText(failure ? failure : unsynced), false});
  }

  // The directories of the names the table's files were put back under, synced. Until they are,
  // a power cut may keep the copies in place of those names: a failure (its error code returned)
  // keeps the table's lines in the journal, and the next start puts the table back once more (a
  // copy gone is known to be back by its note).
  static int syncNamesOf(const std::vector<Saved*>& files) {
    std::set<std::string> dirs;
    for (const Saved* s : files)
      dirs.insert(directoryOfName(s->line.path));
    try {
      for (const std::string& d : dirs) rt::db::File::syncDirectory(d);
    } catch (const rt::Error& e) {
      return codeOf(e);
    }
    return 0;
  }

  // The table stays with its copies and its journal lines for the next run.
  void leaveTable(const std::vector<Saved*>& files, Left why) {
    left_.push_back(std::move(why));
    kept_.insert(kept_.end(), files.begin(), files.end());
  }

  // A table the journal could not note goes back only when every other one is back and it can be
  // held with the rest: the journal is then removed, and never names a copy gone without its note.
  // Otherwise it stays with its copies for the next start, as a table another program holds. (A
  // kill while it goes back leaves such a copy, which the next start reports rather than guess.)
  void restoreUnnotedTables() {
    std::vector<std::unique_ptr<TableHold>> holds;
    const bool allBack = kept_.empty() && holdUnnotedTables(holds);
    for (const auto& [table, code] : unnoted_) {
      std::vector<Saved*> files = filesOf(table);
      if (allBack) putTableBack(table, files);
      else leaveTable(files, {table, causeText(code), false});
    }
  }

  // Holds the tables the journal could not note, up to the first that cannot be held.
  bool holdUnnotedTables(std::vector<std::unique_ptr<TableHold>>& holds) const {
    for (const auto& unnoted : unnoted_) {
      holds.push_back(std::make_unique<TableHold>(unnoted.first));
      if (!holds.back()->held()) return false;
    }
    return true;
  }

  // Every file is back: the journal's removal ends the restore as it ends an update.
  void endByRemovingJournal() {
    if (!backup_.removeJournal()) left_.push_back({backup_.journalName(), causeText(errno), false});
  }

  // Files stay: the journal keeps their lines alone.
  void endByRewritingJournal() {
    std::vector<Saved> remaining;
    for (const Saved& s : backup_.saved_)
      if (std::find(kept_.begin(), kept_.end(), &s) != kept_.end()) remaining.push_back(s);
    backup_.saved_ = std::move(remaining);
    backup_.rewriteJournal();
  }

  FileBackup& backup_;
  std::vector<Left> left_;
  std::vector<const Saved*> kept_;  // files whose copies and lines stay for the next run
  std::vector<std::pair<std::string, int>> unnoted_;  // tables whose note the journal could not take, with the cause
};

std::vector<FileBackup::Left> FileBackup::restore() { return Restoring(*this).run(); }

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
  for (const Saved& s : saved_) files.insert(s.line.path);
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
  // The copies go only once the journal's removal stands on the disk: a power cut that kept the
  // journal finds them. When that sync fails they stay, for the next start to remove (no
  // journal) or to put back (the journal kept, the run then undone whole).
  try {
    rt::db::File::syncDirectoryOf(name);
  } catch (const rt::Error&) {
    return true;
  }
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
  std::error_code ec;
  // Asked of a listing: a network client may answer a stat from the journal's absence it kept since
  // before another workstation's run wrote it, and its copies would go.
  if (!rt::db::File::listed(journalName(dir))) {
    fs::remove_all(dir, ec);  // copies of a run that ended, or was killed before its first line
    return r;
  }
  FileBackup backup(dir, updateDir);
  if (!backup.readLeftJournal(updateDir, r)) return r;
  // A copy gone without the note that it was being put back was lost, not put back: the user
  // decides what the file should be.
  if (const Saved* lost = backup.firstLostCopy()) {
    r.lostCopy = backup.copyPath(*lost);
    r.lostFile = lost->line.path;
    r.dropped.clear();
    return r;
  }
  // A table changed after the run stopped keeps that change: its copy waits for the user.
  r.changed = backup.tablesChangedSinceNoted();
  if (!r.changed.empty()) return r;
  backup.openLeftJournal();
  const size_t before = backup.saved_.size();
  r.left = backup.restore();
  r.restored = int(before - backup.saved_.size());
  return r;
}

// The journal's lines, each taken in turn; the line of a file whose directory is gone is dropped
// (that file no longer belongs to anything the installed system uses). False when a line is
// damaged, names a file outside the system and the update, or does not agree with the lines
// before it: that line is named and nothing is dropped.
bool FileBackup::readLeftJournal(const std::string& updateDir, Recovery& r) {
  const JournalPlaces places(dir_, updateDir);
  for (const std::string& text : wholeLinesOf(journalName())) {
    std::optional<BackupJournalLine> line = BackupJournalLine::parse(text);
    if (line) {
      line->lockFile = normalPath(line->lockFile).string();
      line->path = normalPath(line->path).string();
      std::error_code ec;
      if (!fs::is_directory(fs::path(line->path).parent_path(), ec)) {
        if (std::find(r.dropped.begin(), r.dropped.end(), line->path) == r.dropped.end())
          r.dropped.push_back(line->path);
        continue;
      }
    }
    if (!line || !places.allow(*line) || !takeJournalLine(std::move(*line))) {
      r.badLine = text;
      r.dropped.clear();
      return false;
    }
  }
  return true;
}

// A file's line adds the file, or replaces the earlier line of the same file, lock file and copy;
// the note of a copy being put back follows the line that names that copy.
bool FileBackup::takeJournalLine(BackupJournalLine line) {
  auto same = std::find_if(saved_.begin(), saved_.end(), [&](const Saved& o) { return o.line.path == line.path; });
  const bool sameCopy = same != saved_.end() && same->line.copy == line.copy && same->line.lockFile == line.lockFile;
  if (line.returning) {
    if (!sameCopy) return false;
    same->returning = true;
    return true;
  }
  if (same == saved_.end()) saved_.push_back({std::move(line)});
  else if (sameCopy) *same = {std::move(line)};
  else return false;
  return true;
}

const FileBackup::Saved* FileBackup::firstLostCopy() const {
  for (const Saved& s : saved_)
    if (copyLost(s)) return &s;
  return nullptr;
}

// The tables of the files whose size or bytes (or time, in an earlier installer's note) are not as
// their group's end noted.
std::vector<std::string> FileBackup::tablesChangedSinceNoted() const {
  std::vector<std::string> changed;
  for (const Saved& s : saved_) {
    if (!s.line.noted || copyGone(s)) continue;  // a copy gone: already back
    struct stat st;
    bool present = ::stat(s.line.path.c_str(), &st) == 0;
    if (!present && s.line.copy.empty()) continue;  // a file the run made, already removed again
    bool same = present && uint64_t(st.st_size) == s.line.size &&
                (s.line.mtime ? noteTime(st) == *s.line.mtime : digestNow(s.line.path) == s.line.digest);
    if (!same && std::find(changed.begin(), changed.end(), s.line.lockFile) == changed.end())
      changed.push_back(s.line.lockFile);
  }
  return changed;
}

// The journal, opened for the notes of the restore.
void FileBackup::openLeftJournal() {
  try {
    journal_ = rt::db::File::open(journalName());
    dropCutShortLine();
  } catch (const rt::Error&) {
    // A journal that cannot be written to takes no note: its tables stay for the next start.
  }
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
