// rt::db::WriteProtocol: the one road by which a change of a table's record reaches the disk with
// its memos, its index keys and the marks that tell of a write cut short. DbfTable owns one and
// hands every write to it; the table's indexes (TableIndexes, table_indexes.h, owned by the work
// area) answer its questions and do its index steps as the RecordListener the table is given.
// The road of a write: DbfTable -> WriteProtocol -> TableIndexes.
//
// Words:
//   mark              -- the table's write-in-progress byte, DBF header byte 14 (kInProgressByte):
//                        1 while a write of ours may have the table and its indexes disagreeing.
//   witness           -- the structural index's write witness, CDX byte 1023 (the last of its
//                        header page; CdxBag::setWriteWitness): on whenever our mark is. Only our
//                        writers set it, so it tells our mark from one another engine wrote back.
//   standing witness  -- CDX bytes 1006..1022: the boot id (1006..1021) and its flag (1022) of the
//                        openings that may have written since their last sync
//                        (CdxBag::standingWitness); left by another boot, it flags the index.
//   guard             -- the lock that guards the mark: the index locks where the table has a
//                        structural index (every writer takes them), else the header lock.
//   publish           -- a bag's change counter moved, with its header page written last, so
//                        that readers of other processes see its pages changed whole.
//
// A write, in its steps:
//   1. lock choice    -- an update that changes no index entry (no key changes, no record enters
//                        or leaves a tag) goes out under its record lock alone: memos, record.
//                        Any other write (and every append) takes the lock that guards the mark:
//                        the index locks where they are common to every writer of the table (a
//                        structural index, opened with the table by every process), otherwise
//                        the header lock as well. An append always takes the header lock.
//   2. locks          -- the header lock (when chosen), then the index locks, each held as a
//                        TableLocks::Hold (table_locks.h) and given back however the write ends.
//   3. interrupted    -- under the guard, a witness already standing (or, without a structural
//                        index, a mark) was left by a writer that died: the write is refused (the
//                        indexes must be rebuilt) unless the table has no indexes that could be
//                        behind. With a structural index a mark without the witness is another
//                        engine's header written back, and the write goes on (checkInterrupted).
//   4. memos          -- to fresh blocks, under the memo file's lock (TableLocks::holdMemo),
//                        before anything of the record: a memo file that refuses leaves the table
//                        as it was. In shared use they come first, before step 1, and with hard
//                        commit are synced there, so that no lock of the write waits for that
//                        sync; with hard commit off the memo file guards their blocks instead
//                        (MemoFile::guardGrowth), so that no record on the disk ever points at
//                        blocks a later memo may take (writeMemos, syncMemosBeforeRecords).
//   5. mark, witness  -- the structural index's witness (CDX byte 1023) goes on, then the table's
//                        write-in-progress mark (DBF byte 14).
//   6. record         -- the record image to its place (an append: with the end-of-file byte).
//   7. counter        -- an append's new record count reaches the header before any key does.
//   8. keys           -- the old entries out, the new ones in, each bag published.
//   9. unmark         -- the witness goes off, then the mark (or the header is written whole,
//                        unmarked, by a writer holding the header lock).
// The disk writes back cached pages in any order, so a power cut could keep a record without its
// keys. In shared use with a structural index the standing witness (CdxBag::standingWitness) is on
// the disk before step 5 of the first such write (one sync, then none while it stands): a power
// cut then leaves the index flagged, and the write syncs nothing under its locks. With hard
// commit on (SET HARDCOMMIT, Settings::hardCommit) the commit syncs the table, memo and index
// files written, after every lock of the write is given back (WriteProtocol::commit), so a commit
// that returned is on the disk. In exclusive use with a structural index the standing witness is
// set the same way by the opening's first write, hard commit or not (one sync for the opening),
// and a commit takes the marks off before its syncs (WriteProtocol::commit). Without a structural index, with hard commit, the
// mark is synced in step 5 before any record it flags is written, and in shared use the record,
// memos and keys before step 9, under the header lock that guards the mark; with hard commit off
// each index file open for writing carries the standing witness instead (one sync of its page for
// the opening). Hard commit decides whether a commit waits for the disk, never whether a barrier
// is kept.
//
// The commit step (commitStep) is the one code that syncs a table's files for a commit: the
// commit and the close (WorkArea::commit), a shared write's own sync (step 9), the shared memos
// before their record, a program's commitToDisk (DbfTable::syncWritten), the standing witness's
// removal, and the commits that end PACK, ZAP and REINDEX. It syncs the memo file, then the
// table and the index files together (their writeback started at once, each sync then waited
// for): a record on the disk never points at memo blocks that are not (in shared use, with hard
// commit, the memos are synced before their record is written at all), and keys that reach the
// disk before their record do so under a mark or a standing witness already on it. A sync that
// fails is remembered by its File for good (the system marks the pages it could not write clean,
// so a later sync would succeed over lost data), and the other files' syncs are still waited
// for: the step throws rt::Error(Write) "sync" naming the file, every later
// commit and the close fail the same way, and the marks go on and stay (flagUnsynced), so that
// the next opening rebuilds the indexes. Every failed step also leaves the failed-sync mark on the
// disk (failed_sync_mark.h), by which the next opening writes the table's files again. What was written stays in the system's cache, where other
// processes may have read it: the write cannot be taken back, only reported as not on the disk.
// Exclusive use takes no lock; the mark then stays from the first change until commit or close
// (and past the close when the indexes could not take the change: DbfTable::keepMarkOfAFailedWrite).
//
// Invariants:
//   - No record of a shared table reaches the file while one of its index entries changes unless
//     the index locks are held; and the mark stands before that record is written.
//   - The mark is set, tested and cleared only under the lock that guards it (step 1).
//   - The witness is on whenever our mark is: set before it; in shared use cleared before it
//     too, for there the witness alone tells of a writer that died (other engines write the
//     header back from their own copy, mark or no mark). setMarks alone writes the two.
//   - Keys are written only with the mark on and, in shared use, under the index locks.
//   - The header is written whole only under the header lock (the record count is the header
//     lock holder's).
//
// Lock order, outermost first (a process never waits for an outer lock while holding an inner one):
//   table open lock -> record / file lock (the caller's) -> header lock -> index locks (the bags in
//   the order they were opened) -> memo file lock.
// Index reads follow it too: the header lock shared, then the bags' read locks. Every wait is
// bounded (File::lockRangeWaiting): a lock not granted in time fails the write before anything of
// it is written. The table's locks (TableLocks) check the order at every wait.
//
// The state the protocol keeps (WriteState), and its legal combinations:
//   - keepMark only in exclusive use (shared use never leaves its mark on purpose);
//   - markOnDisk never in read-only use (nothing is written).
// interrupted may go with any of them. The steps that change the state check them (checkState).
//
// Checking: built with ZEF_CHECK_WRITE_PROTOCOL (on in every build type but Release, so in the
// test build; protocol_check.h) each step first checks the rules above that it can see: the guard
// of the mark, the index locks around a record write whose keys change and around the keys; the
// table's locks (TableLocks, table_locks.h) check the lock order at every wait. A broken rule is
// a programming error: the process stops with "write protocol: <rule>" on stderr. The locks are
// counted per table: an order across tables is not checked.
//
// What a write is (its record, memos, whether it is new) the table hands over as one value
// (PendingWrite, pending_write.h); what the steps do to the table's file and buffer they do
// through the table's own calls, and its locks they hold as TableLocks holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/db/file.h"
#include "runtime/db/pending_write.h"
#include "runtime/db/protocol_check.h"
#include "runtime/db/table_locks.h"

namespace rt::db {

class DbfTable;

// The index side of a table's writes (TableIndexes), installed by the work area that owns the
// table. Only the WriteProtocol calls it, each hook from the step it serves.
class RecordListener {
 public:
  virtual ~RecordListener() = default;
  // The clean buffer (still the old image) is about to change.
  virtual void beforeChange(DbfTable& table) = 0;
  // The buffer's record reached the file (appended: it is new). Runs under the index locks.
  virtual void afterWrite(DbfTable& table, bool appended) = 0;
  // Records were removed or renumbered (pack, zap): every index must be rebuilt.
  virtual void afterRestructure(DbfTable& table) = 0;
  // A write-in-progress mark left by a writer that died was found under the header lock: true
  // when nothing depends on the interrupted write (no indexes), so writing may go on.
  virtual bool toleratesInterruptedWrite(DbfTable& table) = 0;
  // The write-in-progress mark goes on the disk (on: before it is written) or came off it (after).
  virtual void writeInProgress(DbfTable&, bool /*on*/) {}
  // Shared use, before anything of a write reaches the file: takes the locks of the index files
  // that afterWrite will change. False when one was not granted within its wait (none is then
  // held, and the write does not start).
  virtual bool lockIndexes(DbfTable&) { return true; }
  virtual void unlockIndexes(DbfTable&) noexcept {}
  // Shared use, before a changed record is written: whether any index entry of it changes (a key,
  // or whether the record is in a tag at all).
  virtual bool indexesChange(DbfTable&) { return false; }
  // Whether the locks of lockIndexes are ones every writer of the table takes (the structural
  // index's): they then serialise the write-in-progress mark on their own.
  virtual bool indexLocksGuardMark(DbfTable&) { return false; }
  // Whether the structural index's witness of a write in progress is on (read under the locks
  // that guard the mark, it tells of a writer that died, whatever the mark says).
  virtual bool writeWitnessed(DbfTable&) { return false; }
  // The index files written since their last sync (every one with `all`) made durable.
  // Each one: when one fails the others are still synced, and the first failure is thrown.
  virtual void syncIndexes(DbfTable&, bool /*all*/) {}
  // The writeback of the index files written since their last sync started, not waited for.
  virtual void startIndexWriteback(DbfTable&) noexcept {}
  // Under the index locks in shared use: the standing witness on the disk (set and synced when it
  // is not on), the structural index's, or without one each index file's open for writing. True
  // when it stands, so that a power cut before the commit's sync leaves the index flagged; false
  // when there is none to set.
  virtual bool witnessStands(DbfTable&) { return false; }
  // Whether the structural index's standing witness is on now (read, not set).
  virtual bool standingWitnessOn(DbfTable&) { return false; }
};

// What the protocol knows of the table's marks and syncs.
struct WriteState {
  // A mark (or, with a structural index, a witness) left by a writer that died was seen: at the
  // opening or by a write (DbfTable::interruptedWrite).
  bool interrupted = false;
  // Our mark is on the disk now (set by setMarks on the table's file).
  bool markOnDisk = false;
  // Exclusive use: the indexes could not take every change, so commit and close leave the mark
  // for the next opener (DbfTable::keepMarkOfAFailedWrite).
  bool keepMark = false;
};

class WriteProtocol {
 public:
  explicit WriteProtocol(DbfTable& table) : table_(table) {}
  WriteProtocol(const WriteProtocol&) = delete;
  WriteProtocol& operator=(const WriteProtocol&) = delete;

  void setIndexes(RecordListener* indexes) { indexes_ = indexes; }
  const WriteState& state() const { return state_; }

  // --- the state's other moments ---
  // Whether a mark left by a writer that died was seen at the opening.
  void openedInterrupted(bool seen) { state_.interrupted = seen; }
  // Exclusive use: commit and close leave the mark (see WriteState::keepMark).
  void keepMark();
  // After every index was rebuilt and the marks cleared: nothing interrupted is left.
  void interruptedCleared() { state_.interrupted = state_.keepMark = false; }
  // PACK and ZAP: the replacement file, marked by createReplacement, is the table's now; its mark
  // stays until every index is rebuilt for it.
  void replacementAdopted();
  // Hard commit: the table, memo and index files written since their last sync made durable (each
  // File keeps that account, header-page writes included; DbfTable::syncWritten).
  void syncWritten();
  // A commit or the close (WorkArea::commit, after the index side flushed its pages): the table's
  // gathered writes to its file and its mark off (DbfTable::commit), and with hard commit the
  // files written synced. Where the marks come off is decided here: before the syncs under a
  // standing witness in exclusive use (it flags the indexes on its own, so the marks' removal goes
  // to the disk with the commit), otherwise after them (the mark flags the indexes until what it
  // covers is on the disk; its removal is left to the system's cache). Hard commit decides only
  // whether the commit waits for the disk.
  void commit();

  // --- the commit step ---
  enum class Sync {
    Memos,       // shared use, a write's memos before its record: the memo file alone
    Written,     // a commit: the memo, table and index files written since their last sync
    Everything,  // the standing witness's removal: every file of the table, whoever wrote it
  };
  // Syncs the memo file, then the table and the index files together. A failure is thrown
  // (naming the file); after a commit's (Written) the marks are on and stay (flagUnsynced). A
  // failed sync of the memos alone (nothing of the record is written yet) and of Everything flag
  // nothing.
  void commitStep(Sync what);
  // The table's and the index files' syncs of a commit step, their writeback started at once.
  void syncTableAndIndexes(bool all);

  // --- whole writes ---
  // The table's changed record buffer to the file, every step in its turn.
  void writeBuffer(const PendingWrite& write);
  // Shared use: a new record (its image, its memos by field) after the last one, left locked;
  // false when the header lock, or the new record's lock, could not be had.
  bool appendShared(std::vector<uint8_t> image, std::unordered_map<size_t, std::string>& memos);
  // Shared use, after every index was rebuilt: witness and mark off, under header and index locks;
  // false (both left) when the witness is on now though it was not when the rebuild began.
  bool clearInterruptedShared(bool witnessedAtStart);

  // --- the steps (public for the tests of the checks) ---
  enum class Guard { RecordLock, HeaderLock, IndexLocks };
  // Step 1 for an update of the buffer.
  Guard chooseGuard(const PendingWrite& write);
  // Step 2, each lock held past the call (given back by TableLocks::unlockHeader, unlockIndexes);
  // a write holds them as TableLocks holds. lockIndexes: rt::Error Lock naming `operation` when
  // not granted within the wait (nothing held then).
  bool lockHeader();
  void lockIndexes(const char* operation);
  void checkInterrupted(const char* operation);
  void mark();
  // The write's memos and record, under the mark with its keys when `indexed`; without a write,
  // the table's buffer (DbfTable::pendingWrite).
  void writeRecord(const PendingWrite& write, bool indexed);
  void writeRecord(bool indexed);
  void writeKeys(bool appended);
  void unmark();
  // The header written whole, with or without the mark (needs the header lock in shared use).
  void writeCounter(bool marked);

  // --- the index side's other moments ---
  void syncIndexes();
  void beforeChange();
  // Records were removed or renumbered: every index rebuilt, then the mark may go.
  void restructured();

  // --- the mark and the witness: the one code that writes them ---
  // The header bytes the mark is written among: `length` bytes from byte `from` of `file`,
  // covering kInProgressByte. The table's own file (`tableFile`; DbfTable::markByte) in shared use
  // is written through its mapped header page (File::writeHead), any other file with
  // File::writeExact.
  struct MarkedBytes {
    File& file;
    uint64_t from;
    uint8_t* bytes;
    size_t length;
    bool tableFile = false;
  };
  // The mark set to `on` in `at` and written, with the structural index's witness in the order
  // the invariants give: on, the witness first; off, the witness first in shared use and after
  // the mark in exclusive use, and only when our mark was on or `leftByTheDead` (a mark and
  // witness a writer that died left, cleared after a rebuild). Written to the table's file, the
  // mark is then ours on the disk (DbfTable::markedInProgress).
  void setMarks(bool on, MarkedBytes at, bool leftByTheDead = false);
  // The memo blocks records point at, unless the memo file guards them (written with hard commit
  // off: writeMemos), are on the disk before those records reach the table file at all (the
  // system writes cached pages back in any order, and a record kept without its memo blocks would
  // lose the memo it had, acknowledged earlier). Shared use calls it as each write's memos are
  // written; exclusive use as its records reach the file (DbfTable::storeRecord, writePending), so
  // that a batch of appends costs one sync.
  void syncMemosBeforeRecords();

 private:
  TableLocks& locks();
  // The header lock held, or rt::Error Lock naming `operation` (nothing held then).
  TableLocks::Hold holdHeader(const char* operation);
  // The index locks held, or rt::Error Lock naming `operation` (nothing held then).
  TableLocks::Hold holdIndexes(const char* operation);
  // The witness set or cleared (setMarks writes the mark around it).
  void witness(bool on);
  static bool hardCommit();
  // Shared use with a structural index: the standing witness flags what a power cut may cut
  // short, so nothing is synced under the write's locks.
  bool coveredByStandingWitness();
  void syncWrite();
  // The write's memos to their blocks (step 4), synced before the record (shared use); in shared
  // use before the write's locks, so that no other writer waits for the sync.
  void writeMemosFirst(const PendingWrite& write);
  // The write's memos to fresh blocks, guarded by the memo file when hard commit is off.
  void writeMemos(const PendingWrite& write);
  // A commit's sync failed: the mark and the witness set (under the lock that guards them in
  // shared use) and kept past the close, so that every later write is refused and the next
  // opening rebuilds the indexes. Best effort: a lock not granted leaves the standing witness,
  // which the failed sync keeps on, to flag them.
  void flagUnsynced() noexcept;
  bool indexLocksGuardMark();
  bool guardHeld();
  // The legal combinations of the state (above) hold.
  void checkState();
  // A shared record write: with `indexed` under the index locks and the mark, otherwise one that
  // changes no index entry.
  void checkRecordWrite(const PendingWrite& write, bool indexed);

  DbfTable& table_;
  RecordListener* indexes_ = nullptr;
  WriteState state_;
};

}  // namespace rt::db
