// rt::db::TableIndexes: the index side of a table's writes. It holds the table's open index files
// (bags) with their locks and the structural index's witnesses, and is the RecordListener the
// work area gives the table: the WriteProtocol does its index steps through it, the key steps
// among them. The tags stay with the work area, which navigates them and makes their keys from the
// record (TagKeys).
//
// Its part in a write, in the protocol's steps (write_protocol.h):
//   1. lock choice    -- indexesChange: whether an entry of the record moves (entriesChange);
//                        indexLocksGuardMark: whether a structural index is open.
//   2. locks          -- lockIndexes: every bag's write lock, in the order the bags were opened
//                        (nested calls counted); unlockIndexes drops what a failed write left
//                        unpublished, then gives the locks back (or keeps them for reading
//                        while an IndexRead is open).
//   3. interrupted    -- writeWitnessed, toleratesInterruptedWrite: the structural index's
//                        witness read under the index locks.
//                     -- witnessStands: the standing witness set and synced before the first
//                        write that it covers (shared use; exclusive use).
//   5. mark, witness  -- writeInProgress(on): the witness goes on before the mark.
//   8. keys           -- afterWrite: the bags refreshed, the old entries out and the new ones in
//                        (moveEntries), each bag published.
//   9. unmark         -- writeInProgress(off): the witness goes off.
// Before a record's first change beforeChange refuses a stale index (as beforeAppend does before an
// append) and notes the old entries (noteOldEntries); after a pack or zap afterRestructure has
// every tag rebuilt. At hard commit syncIndexes syncs the index files written.
//
// Outside a write: the witnesses read at the opening (witnessLeftByTheDead,
// writesLostWithTheirMachine), set on a new structural index (create), ahead of a run of writes
// (readyForIndexWrites) or of a rebuild, and taken off at the close (dropStandingWitness); the
// stale flag that refuses the indexes until they are rebuilt; the lock of a bag whose tags change
// (BagChange); and the lock-free read of an operation (IndexRead).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/db/cdx_bag.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/open_tag.h"
#include "runtime/db/write_protocol.h"

namespace rt::db {

// The tags of a table, kept by the work area that navigates them, and their keys made from the
// record buffer: what the key steps of a write ask of them.
class TagKeys {
 public:
  virtual ~TagKeys() = default;
  virtual bool anyTags() const = 0;
  // The open tags, each with the old entry of the record being changed.
  virtual std::vector<OpenTag>& tags() = 0;
  // Whether the record in the buffer is in tag t (its FOR condition), and its key there.
  virtual bool included(OpenTag& t) = 0;
  virtual std::string makeKey(OpenTag& t) = 0;
  // Shared use, the bags refreshed: the tags follow the bags' tag lists (another process's new,
  // removed or rebuilt tags).
  virtual void followTagLists() = 0;
  // The record's entries moved in its tags.
  virtual void entriesMoved() = 0;
  // Every tag of every bag built again from the records.
  virtual void rebuildAll() = 0;
  // The bags looked at again for what other processes changed, before an index read.
  virtual void freshBags() = 0;
};

class TableIndexes final : public RecordListener {
 public:
  TableIndexes(DbfTable& table, TagKeys& keys) : table_(table), keys_(keys) {}
  TableIndexes(const TableIndexes&) = delete;
  TableIndexes& operator=(const TableIndexes&) = delete;

  // --- the bags ---
  const std::vector<std::unique_ptr<CdxBag>>& bags() const { return bags_; }
  // A bag opened for the table (set to the table's use); structural: the table's own index.
  CdxBag& add(std::unique_ptr<CdxBag> bag, bool structural);
  // A new bag at path (ORDCREATE); a structural one marks the table as having one, and takes the
  // witness when the table's mark is on.
  CdxBag& create(const std::string& path, bool structural);
  // ORDLISTCLEAR: every bag closed but (with keepStructural) the structural one.
  void clear(bool keepStructural);
  // At close: the standing witness taken off (dropStandingWitness), then every bag closed; the
  // first failure is thrown once all are closed.
  void close();
  // Exclusive use, at commit: what the bags hold written to their files.
  void flushWritable();
  // Shared use: every bag's change counter read again; true when one moved.
  bool refreshBags();

  // --- the stale flag: the indexes refused until they are rebuilt ---
  bool stale() const { return stale_; }
  void flagStale(const std::string& bagPath);
  // rt::Error(Corrupt) naming the stale bag. In shared use a flag that stands on the disk as the
  // structural index's witness is read there again first, under the index lock: once another
  // process's REINDEX took it off, this opening's flag goes too.
  void checkStale();
  // Before an append, as beforeChange before a change: refused while the indexes are flagged,
  // before anything of it is written.
  void beforeAppend();
  // A PACK or ZAP that failed once the new table was in place: the indexes flagged.
  void flagIfMarkKept();
  // At opening, a table whose last records were lost: the structural index (if open) flagged,
  // durably, under its lock, and stale. False when its lock was not granted.
  bool flagForMissingRecords();

  // --- the witnesses ---
  // The structural bag's witness of a write in progress, seen at opening: whether a writer that
  // died left it on.
  bool witnessLeftByTheDead(CdxBag& structuralBag);
  // At opening: whether the structural bag's standing witness was left by writers whose unsynced
  // writes a power cut may have cut short (nobody keeps it, and they were not killed on this
  // machine's disk in this boot). The index is then flagged on the disk for its rebuild.
  bool writesLostWithTheirMachine(CdxBag& structuralBag);
  // At opening, a table without a structural index: whether the standing witness of the index
  // file `ownFileBag` was left by writers whose unsynced writes a power cut may have cut short (as
  // writesLostWithTheirMachine tells). It stays on: every opening of another boot flags the index
  // until a close that synced the table's files takes it off.
  bool leftByAnotherBoot(CdxBag& ownFileBag);
  // See WorkArea::readyForIndexWrites.
  void readyForIndexWrites() noexcept;
  // Before PACK and ZAP: the witness on the disk ahead of the new table's mark.
  void witnessDurably();

  // --- a rebuild of every tag (REINDEX) ---
  struct Rebuild {
    CdxBag* structural;
    bool witnessed;  // the witness stood when the rebuild began
    bool flagged;    // the indexes were flagged then
  };
  // Before the rebuild: what flags the indexes noted; in exclusive use the table marked, durably,
  // behind the witness.
  Rebuild beginRebuild();
  // Shared use, with the rebuild's write lock of `bag` held (BagChange): the structural index's
  // witness noted, now that no writer of ours is inside a write.
  void noteWitness(Rebuild& rebuild, CdxBag& bag);
  // After it: the flags taken off. When they cannot be (a writer of ours died during the rebuild),
  // the indexes are stale again and rt::Error(Corrupt, InterruptedWrite) says so.
  void endRebuild(const Rebuild& rebuild);

  class IndexRead;
  class BagChange;

  // RecordListener
  void beforeChange(DbfTable& table) override;
  void afterWrite(DbfTable& table, bool appended) override;
  void afterRestructure(DbfTable& table) override;
  bool toleratesInterruptedWrite(DbfTable& table) override;
  void writeInProgress(DbfTable& table, bool on) override;
  bool lockIndexes(DbfTable& table) override;
  void unlockIndexes(DbfTable& table) noexcept override;
  bool indexesChange(DbfTable& table) override;
  bool indexLocksGuardMark(DbfTable& table) override;
  bool writeWitnessed(DbfTable& table) override;
  void syncIndexes(DbfTable& table, bool all) override;
  void startIndexWriteback(DbfTable& table) noexcept override;
  bool witnessStands(DbfTable& table) override;
  // Whether the structural index's standing witness is on (exclusive use: set by this opening's
  // first change, it flags a power cut's leftovers until the close).
  bool standingWitnessOn(DbfTable& table) override;

 private:
  // The structural index's bag (the one whose witness tells an interrupted write), if open.
  CdxBag* structuralBag() const { return structural_; }
  // The writable bags that carry the standing witness: the structural one where it is open (every
  // writer of the table opens it), else every index file of the table open for writing.
  std::vector<CdxBag*> standingBags() const;
  // Sets or clears the structural bag's witness; durable syncs it.
  void setStructuralWitness(bool on, bool durable = false);
  // At close: the standing witness taken off by the last opening, once every file of the table
  // is synced (the commit step's Everything); left on when a sync fails, and on a local disk by
  // an opening whose own writes are not synced (hard commit off).
  void dropStandingWitness() noexcept;
  // Whether this opening's table, memo or index files were written since their last sync.
  bool ownWritesUnsynced() const;
  // --- the key steps of a write ---
  // Before the record's first change (the clean buffer): every tag's old entry, its key and
  // whether the record is in the tag.
  void noteOldEntries();
  // Whether the changed record's entry moves in any tag (a key, or whether it is in the tag).
  bool entriesChange();
  // The record reached the file (appended: it is new), the bags refreshed: its entries moved in
  // every tag.
  void moveEntries(uint32_t recno, bool appended);
  // Takes a record's entry out of a tag whose old key for it is not known.
  static void removeRecord(OpenTag& t, uint32_t recno);
  // Shared use, a flag that stood on the disk as the witness: whether it stands there still, read
  // under the index lock (true when that lock is not granted).
  bool flagStillWitnessed();
  // Shared use: the bags' file locks, for writing (around a write's index changes) or for
  // reading (around one operation's index reads; see IndexRead).
  bool lockBags(bool forWriting);
  void unlockBags() noexcept;

  DbfTable& table_;
  TagKeys& keys_;
  std::vector<std::unique_ptr<CdxBag>> bags_;
  CdxBag* structural_ = nullptr;  // the one of bags_ that is the table's structural index
  int indexWriteDepth_ = 0;  // lockIndexes calls not yet given back
  int indexReadDepth_ = 0;   // IndexRead scopes open
  bool stale_ = false;
  bool standingSetHere_ = false;  // witnessStands set the standing witness (not found it on)
  // The flag stands on the disk as the structural index's witness, which only a rebuild takes off.
  bool staleWitnessed_ = false;
  std::string staleBag_;
};

// An index read of one operation, under the table's shared header lock (see
// TableLocks::holdHeaderForReading) and the read locks of the index files.
//
// The locks keep a page that another process is half-way through writing from being read, and a
// record from being read in the middle of its write: a step reads its record inside the scope, so
// the record and the index entry that led to it belong to the same moment.
//
// When every page of the table's index files is already in memory, the locks wait until a page
// has to come from the disk: the pages in memory were read under the locks, and while the change
// counter stands still they are the index as it was before any write now in progress (a writer
// moves the counter after its pages). When it moved, the operation's first look drops them, and
// the locks are taken before the first page is read again. So a run over a table that no one else
// changes reads its index without lock calls per seek.
//
// The record is another matter: a writer stores it before its index changes and moves the counter
// only after them, so a record read while the counter still stands may already carry a key the
// cached index does not know. A writer of ours marks the table header (write in progress) before
// its record and clears the mark after moving the counter, and it holds the index files' write
// locks from before the record to after the counter whenever a key changes. So a lock-free step
// is kept only when, after its record was read, no mark stands and no counter moved (two looks at
// mapped header pages, no system call); otherwise it is taken again under the locks from where it
// began. A write that moves no key may go on meanwhile: it cannot put a record out of its place.
// On a network file system this machine's page cache does not see another workstation's writes,
// so every read goes through the locks there.
// Shared use: a tag added, removed or rebuilt outside a record write changes the bag under its
// file lock, taken after the table's header lock as a writer takes them, after dropping what
// another process changed, as the keys of a write do. rt::Error Lock naming `operation` when a
// lock is not granted. The header lock keeps appends out meanwhile, and on a network file system
// its grant is where the client revalidates what it keeps of the table, whose count and records
// the keys are gathered from.
class TableIndexes::BagChange {
 public:
  BagChange(TableIndexes& indexes, CdxBag& bag, const char* operation = "ORDCREATE");
  BagChange(const BagChange&) = delete;
  BagChange& operator=(const BagChange&) = delete;

 private:
  // Given back in the reverse order: the bag's lock, then the header lock.
  TableLocks::Hold header_;
  TableLocks::Hold bag_;
};

class TableIndexes::IndexRead {
 public:
  // In shared use a pending change is written first: no write starts while the read lock is held.
  explicit IndexRead(TableIndexes& indexes);
  ~IndexRead();
  IndexRead(const IndexRead&) = delete;
  IndexRead& operator=(const IndexRead&) = delete;

  // Shared use, no lock taken so far.
  bool lockFree() const { return deferred_ && !locked_; }
  // After a lock-free read of a record: no write of ours can have been under way since the
  // cached index was current.
  bool stillCurrent() const;
  // A lock-free read that may have met a write: the locks are taken and the bags looked at again
  // (TagKeys::freshBags), for the read to be done once more.
  void lockAfterAll();
  // Runs a positioning step; one done lock-free that may have met a write is done again under
  // the locks.
  template <class Step>
  bool position(Step step) {
    const bool ok = step();
    if (!ok || stillCurrent()) return ok;
    lockAfterAll();
    return step();
  }

 private:
  void lock();

  TableIndexes& indexes_;
  std::vector<std::function<void()>> previous_;  // the hooks of an enclosing read, given back
  TableLocks::Hold header_;  // the table's header lock, shared, once the read locks
  bool locked_ = false;
  bool deferred_ = false;
};

}  // namespace rt::db
