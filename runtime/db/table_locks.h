// rt::db::TableLocks: the locks one opening of a table takes in shared use, and what it knows of
// them. Outermost first, in the lock order (docs/durability-and-locks.md, "Lock order and waits"):
//   record and file locks -- the program's (RLOCK, FLOCK), held while it edits; never waited for.
//                            An append takes its new record's lock last, on a number no one else
//                            can hold yet.
//   header lock           -- exclusive for a writer (an append, a write whose mark it guards, a
//                            tag's change, a mend of the count), shared for an index reader;
//                            waited for about two seconds. Nested holds count.
//   index locks           -- every open index file's write lock around a write's keys (taken by
//                            the table's index side, TableIndexes::lockIndexes), one bag's around
//                            a tag's change, the structural index's alone for a step outside a
//                            write; each waited for about two seconds (a step outside a write may
//                            ask not to wait).
//   memo file lock        -- the memo file's (byte 0, as other engines take it): exclusive while a
//                            write's memos get their blocks, shared while a memo is read on a
//                            network; waited for about two seconds. Innermost: nothing is waited
//                            for while it is held.
// The open lock is the table file's (File::lockOpen, taken by the opening).
//
// A lock is held as a Hold, given back when the Hold goes, whichever way the step ends; keep()
// leaves it with the table (an append's new record, locked for its caller). Built with the write
// protocol's checks (protocol_check.h) every wait is checked against the order: no process waits
// for an outer lock while it holds an inner one.
//
// In exclusive and read-only use no lock is taken on the file: record and file locks are only
// noted, and the header lock is granted at once.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/db/file.h"
#include "runtime/db/lock_scheme.h"

namespace rt::db {

class CdxBag;
class DbfTable;
class MemoFile;
class RecordListener;

class TableLocks {
 public:
  class Hold;

  TableLocks(DbfTable& table, File& file, bool shared, bool readOnly, uint32_t headerLen, uint32_t recordLen)
      : table_(table), file_(file), shared_(shared), writable_(shared && !readOnly), headerLen_(headerLen),
        recordLen_(recordLen) {}
  TableLocks(const TableLocks&) = delete;
  TableLocks& operator=(const TableLocks&) = delete;

  // The index side that takes the index files' write locks for a write (TableIndexes).
  void setIndexes(RecordListener* indexes) { indexes_ = indexes; }

  // Where the table's locks sit (chosen at opening by whether it has a structural index).
  const LockScheme& scheme() const { return scheme_; }
  void useScheme(LockScheme scheme) { scheme_ = scheme; }
  // A structural index was made: other engines lock the table by that scheme from now on. Taken
  // up at once unless a lock is held (it would be given back where it was not taken).
  void schemeForStructuralIndex();

  // --- record and file locks (non-blocking; false when another process holds it) ---
  // A record whose lock would reach the open lock's byte is refused (rt::Error Lock, said to the user).
  bool lockRecord(uint32_t n);
  // Given back as taken; the caller writes the record's change first.
  void unlockRecord(uint32_t n) noexcept;
  // Given back with nothing written (the step that took it is leaving without it); under the
  // file lock the record's byte is the file lock's and stays with it.
  void dropRecord(uint32_t n) noexcept;
  bool recordLocked(uint32_t n) const;
  const std::vector<uint32_t>& records() const { return records_; }
  bool lockFile();
  bool fileLocked() const { return fileLocked_; }
  // The file lock and every record lock given back in one call (the header lock stays).
  void releaseRecordsAndFile() noexcept;

  // --- the header lock ---
  bool headerHeld() const { return !shared_ || headerDepth_ > 0; }
  // Exclusive, waited for unless `wait` is false; false when not granted. Give back with
  // unlockHeader, or hold it as a Hold.
  bool lockHeader(bool wait = true);
  void unlockHeader() noexcept;
  // Shared, for an index read, waited for; a writer that holds the header lock reads under it.
  // False when not granted. Nested calls count.
  bool lockHeaderForReading();
  void unlockHeaderForReading() noexcept;

  // --- the index locks of a write ---
  bool indexesHeld() const { return indexDepth_ > 0; }
  // Every open index file's write lock (none needed without an index side); false when one was
  // not granted (none is then held). Nested calls count.
  bool lockIndexes();
  void unlockIndexes() noexcept;

  // --- holds ---
  // Record n's lock for one step; held() when granted. A lock the table held before stays its.
  Hold holdRecord(uint32_t n);
  Hold holdHeader();
  // Shared use: while an index of the table is read, the header lock is held shared, so that no
  // writer of another process is half-way through its pages (see lockHeaderForReading).
  Hold holdHeaderForReading();
  // The header lock only when it is free now (at opening: a holder is a live writer).
  Hold holdHeaderAtOnce();
  Hold holdIndexes();
  // The structural index's file lock for one step outside a write (at opening, at close, around
  // a flag). `wait`: about two seconds at most, as writers wait; otherwise a lock held elsewhere
  // is a live writer's and is not waited for.
  Hold holdIndexFile(File& index, bool exclusive, bool wait);
  // One bag's write lock, for a change of its tags outside a record write.
  Hold holdBag(CdxBag& bag);
  // Shared use: the memo file's lock, exclusive to give blocks, shared to read; waited for unless
  // `wait` is false. In exclusive and read-only use granted at once, nothing taken.
  Hold holdMemo(MemoFile& memo, bool exclusive, bool wait = true);

 private:
  // Every wait for a lock is checked against the order.
  void expectNoInnerLock(const char* rule) const;

  DbfTable& table_;  // as the index side is told of it
  File& file_;
  const bool shared_, writable_;
  const uint32_t headerLen_, recordLen_;
  LockScheme scheme_;
  RecordListener* indexes_ = nullptr;
  std::vector<uint32_t> records_;
  bool fileLocked_ = false;
  int headerDepth_ = 0;
  int headerReadDepth_ = 0;
  bool headerReadLocked_ = false;  // the outermost index read took the header lock (shared)
  int indexDepth_ = 0;             // lockIndexes not given back yet
  int indexFileHolds_ = 0;         // holdIndexFile and holdBag not given back yet
  int memoHolds_ = 0;              // holdMemo not given back yet
};

class TableLocks::Hold {
 public:
  Hold() = default;
  Hold(Hold&& other) noexcept { take(other); }
  Hold& operator=(Hold&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~Hold() { release(); }

  bool held() const { return granted_; }
  // The lock stays the table's past this hold.
  void keep() { mine_ = false; }
  void release() noexcept;

 private:
  friend class TableLocks;
  enum class Kind : uint8_t { Record, Header, HeaderForReading, Indexes, IndexFile, Bag, Memo };
  Hold(TableLocks& locks, Kind kind, bool granted, bool mine) : locks_(&locks), kind_(kind), granted_(granted), mine_(mine) {}
  void take(Hold& other) noexcept {
    locks_ = other.locks_;
    kind_ = other.kind_;
    granted_ = other.granted_;
    mine_ = other.mine_;
    record_ = other.record_;
    file_ = other.file_;
    bag_ = other.bag_;
    memo_ = other.memo_;
    other.mine_ = false;
  }

  TableLocks* locks_ = nullptr;
  Kind kind_ = Kind::Record;
  bool granted_ = false;
  bool mine_ = false;  // given back at release
  uint32_t record_ = 0;
  File* file_ = nullptr;
  CdxBag* bag_ = nullptr;
  MemoFile* memo_ = nullptr;
};

}  // namespace rt::db
