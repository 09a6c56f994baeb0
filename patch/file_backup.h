// Copies of the files an update changes, kept until the whole update has succeeded and put back
// when any part of it fails, so that a failed update leaves the user's tables as they were.
//
// The copies live in a directory inside the installed system (kBackupDir), beside a journal that
// names every saved file, written before the file is changed: the copy, its name in the directory
// and then the journal line reach the disk in that order. A run killed half way leaves the
// journal behind; the next run puts those files back before it does anything else. The journal's
// removal is the moment the update counts as done: every file the journal names, their
// directories, the backup directory and the directories the run made (noteWritten) are synced
// just before it, and the copies go only after it, so a run killed (or a power cut) at any point
// of its end leaves either the journal with every copy, or no journal and those files on the
// disk. Files a script's expressions write on their own (DBCREATE, MEMOWRIT, FCREATE) are
// not synced here.
//
// Each file is saved once (the first state counts). A file that did not exist is remembered as
// absent and removed again on restore. Every file belongs to a table (its "lock file", the DBF):
// a table is put back only under an exclusive hold of it, either the one this run's open work area
// has or one taken for the restore, so a table another program has open is never written over.
// When a group (or a copy section) ends, the size of its files and a digest of their bytes are
// noted in the journal, each file synced first: a restart does not put back a table that was
// changed after the run stopped, and a power cut never leaves a note of a file the disk does not
// keep (a note of its time could be: a file's sync keeps its bytes and size, not its time).
// Before a restore renames a table's copies back, it notes in the journal that they are on their
// way: a copy that is gone is then known to be back, and one gone without that note is reported
// as lost.
//
// The journal's lines are BackupJournalLine's (backup_journal_line.h). A later line of a file
// replaces the earlier one; a note that a copy is being put back follows the line that names it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "patch/backup_journal_line.h"
#include "runtime/db/file.h"

namespace patch {

inline constexpr const char* kBackupDir = "UZUP_KOP";
inline constexpr const char* kJournalFile = "DZIENNIK.TXT";

class FileBackup {
 public:
  // A table that could not be put back, and why.
  struct Left {
    std::string table;
    std::string cause;  // the user's text of the cause
    bool held = false;  // another program holds the table
  };

  // What a restart found in the journal of an earlier run and did about it.
  struct Recovery {
    int restored = 0;                  // files put back
    std::vector<Left> left;            // tables that stay for the next run
    std::vector<std::string> dropped;  // files whose directory no longer exists
    std::vector<std::string> changed;  // tables changed after the run stopped: nothing touched
    std::string badLine;               // a journal line refused: nothing touched
    std::string lostCopy, lostFile;    // a copy gone without being put back: nothing touched
  };

  // `dir`: the backup directory (a Linux path) inside the installed system; created with the
  // first file saved. `updateDir`: the update's directory, whose files a journal may name too.
  explicit FileBackup(std::string dir, std::string updateDir = "");
  ~FileBackup();
  FileBackup(const FileBackup&) = delete;
  FileBackup& operator=(const FileBackup&) = delete;

  // Saves a file (a Linux path) that belongs to the table `lockFile` (the file itself when
  // empty). Throws rt::Error when the copy or the journal cannot be written, or when a name
  // holds a byte the journal cannot hold (a control byte: a tab, a line end), before anything
  // is written.
  void save(const std::string& path, const std::string& lockFile = "");
  // Saves a table held exclusively by this run: the table file, its memo file and its structural
  // index (any letter case of the extensions; an absent one is removed again on restore).
  void saveTable(const std::string& tablePath);
  // A group has let its tables go, or a copy section has ended: the size and digest of every
  // file saved or changed since are noted in the journal, each file and its directory
  // synced before. Throws rt::Error naming the file or directory whose sync, or the journal
  // whose write, failed.
  void noteGroupEnd();
  // A directory the run made (or a file it wrote without setting it aside): synced with the rest
  // before the update counts as done.
  void noteWritten(const std::string& path);
  // Puts every saved file back. A table that can be held neither by this process's work areas
  // nor by a new exclusive hold, or whose files cannot be put back, keeps its copies and its
  // journal lines for the next run. Returns those tables (empty: all back, copies removed).
  std::vector<Left> restore();
  // The update succeeded: every file the run wrote or saved and the directories they lie in are
  // synced, then the journal goes (the update's commit), then the copies. Throws rt::Error
  // naming the file when a sync fails (the journal then stays); false when the journal could not
  // be removed (the copies then stay, and so does the update's undo).
  bool discard();
  bool empty() const { return saved_.empty(); }
  // Whether a restart takes a journal line naming `path` (a Linux path): a file in the installed
  // system or the update directory, outside the backup directory (recoverUnfinished).
  bool journalMayName(const std::string& path) const;
  std::string journalName() const { return journalName(dir_); }
  // The journal of the backup directory `dir`.
  static std::string journalName(const std::string& dir) { return dir + "/" + kJournalFile; }

  // A journal left by an earlier run that did not finish (the caller holds the installed system).
  // Every line is checked first: a file outside the installed system and the update directory
  // `updateDir`, or a copy field that is not a copy number, refuses the whole journal; a file
  // whose directory is gone is dropped; a table changed since it was noted stops the restart.
  // Nothing is touched in those cases; otherwise the files are put back.
  static Recovery recoverUnfinished(const std::string& dir, const std::string& updateDir);

 private:
  // A file set aside: the journal line that names it, and whether the restore has begun to put
  // its copy back (the journal then notes it after that line).
  struct Saved {
    BackupJournalLine line;
    bool returning = false;
  };
  // One restore, table by table (file_backup.cpp).
  class Restoring;
  // Sets the files aside: copies made and synced, the backup directory synced once for all of
  // them, then their journal lines appended.
  void saveAll(const std::vector<std::pair<std::string, std::string>>& files);
  void openJournal();
  void dropCutShortLine();
  void appendJournal(const std::string& lines);
  void rewriteJournal();
  void syncWritten();
  bool removeJournal();
  std::string copyPath(const Saved& s) const { return dir_ + "/" + s.line.copy; }
  // The file had a copy, and it is gone: renamed back, or lost when no note says it was going.
  bool copyGone(const Saved& s) const;
  bool copyLost(const Saved& s) const { return !s.returning && copyGone(s); }

  // The steps of recoverUnfinished, in their order.
  bool readLeftJournal(const std::string& updateDir, Recovery& r);
  bool takeJournalLine(BackupJournalLine line);
  const Saved* firstLostCopy() const;
  std::vector<std::string> tablesChangedSinceNoted() const;
  void openLeftJournal();

  friend void restoreRun(FileBackup& backup);

  std::string dir_, updateDir_;
  bool leftShown_ = false;  // this run already named the tables a restore left
  rt::db::File journal_;  // the journal's lines are appended through it
  uint64_t journalEnd_ = 0;  // the end of its last whole line
  std::vector<Saved> saved_;
  std::set<std::string> written_;  // files written and not set aside
  int next_ = 0;
};

// Puts back everything the run set aside; names the tables that stay for the next run, with the
// cause, the first time a restore of this run leaves any.
void restoreRun(FileBackup& backup);
// After a failure: everything set aside goes back while the run still holds its tables, then
// every work area is closed, its writes no longer mattering.
void restoreRunAndCloseAreas(FileBackup& backup);

// Two lines for each table left: its path, and the cause indented.
void addLeftLines(std::vector<std::string>& lines, const std::vector<FileBackup::Left>& left);

}  // namespace patch
