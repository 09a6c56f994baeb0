// WriteProtocol: the steps of a table write, in the order write_protocol.h gives.
#include "runtime/db/write_protocol.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/failed_sync_mark.h"

namespace rt::db {

void writeProtocolBroken(const char* rule) {
  std::fprintf(stderr, "write protocol: %s\n", rule);
  std::fflush(stderr);
  std::abort();
}

bool WriteProtocol::hardCommit() { return context().settings.hardCommit; }

TableLocks& WriteProtocol::locks() { return table_.locks(); }

TableLocks::Hold WriteProtocol::holdHeader(const char* operation) {
  TableLocks::Hold header = locks().holdHeader();
  if (!header.held())
    throw Error(ErrorKind::Lock, "Lock failure: the table's header lock is held elsewhere", operation, table_.path(), 0,
                true);
  return header;
}

TableLocks::Hold WriteProtocol::holdIndexes(const char* operation) {
  TableLocks::Hold indexes = locks().holdIndexes();
  if (!indexes.held())
    throw Error(ErrorKind::Lock, "Lock failure: an index of the table is being changed elsewhere", operation,
                table_.path(), 0, true);
  return indexes;
}

bool WriteProtocol::indexLocksGuardMark() { return indexes_ && indexes_->indexLocksGuardMark(table_); }

bool WriteProtocol::guardHeld() {
  if (!table_.shared()) return true;
  return indexLocksGuardMark() ? locks().indexesHeld() : locks().headerHeld();
}

// In shared use a write takes the locks of what it changes and no more. The record lock (held by
// the caller) covers the record and its memo pointers; the memo file's lock its blocks. Only a
// write that changes an index entry takes the index locks, and only it sets the mark of a write in
// progress, the one thing that can leave the table and its indexes disagreeing when a process dies.
// The header lock guards the record count: an update does not change it, so it takes the lock only
// where no index lock is common to every writer of the table and the mark needs one.
void WriteProtocol::writeBuffer(const PendingWrite& write) {
  DbfTable& t = table_;
  if (!t.shared()) {
    writeRecord(write, true);
    return;
  }
  writeMemosFirst(write);
  const Guard guard = chooseGuard(write);
  if (guard == Guard::RecordLock) {
    writeRecord(write, false);
    t.stampDate();
    return;
  }
  const bool headerGuardsMark = guard == Guard::HeaderLock;
  TableLocks::Hold header;
  if (headerGuardsMark) header = holdHeader("write");
  TableLocks::Hold indexes = holdIndexes("write");
  checkInterrupted("write");
  writeRecord(write, true);
  syncWrite();
  if (headerGuardsMark) {
    writeCounter(false);
  } else {
    unmark();
    t.stampDate();
  }
}

bool WriteProtocol::appendShared(std::vector<uint8_t> image, std::unordered_map<size_t, std::string>& memos) {
  DbfTable& t = table_;
  PendingWrite write{0, image.data(), &memos, true};
  // Memos before the record, as every write does, and before the locks, so that their sync keeps
  // no other writer waiting: a memo file that refuses the text leaves the table as it was.
  writeMemosFirst(write);
  TableLocks::Hold header = locks().holdHeader();
  if (!header.held()) return false;
  TableLocks::Hold indexes = holdIndexes("append");
  t.refresh();
  checkInterrupted("append");
  write.recno = t.recCount() + 1;
  // Every other append computes the same number: a failure gives the lock back, or their appends
  // are refused until this process unlocks all (after the record's write the mark refuses them
  // anyway, but the caller, told of the failure, does not know it holds the lock).
  TableLocks::Hold record = locks().holdRecord(write.recno);
  if (!record.held()) return false;  // cannot happen unless a foreign scheme holds it
  mark();
  checkRecordWrite(write, true);
  t.storeAppended(write.recno, std::move(image));
  // The new count goes out before the keys: a process that meets the record in an index finds it
  // counted (the mark of a write in progress stays until the keys are in).
  writeCounter(true);
  writeKeys(true);
  syncWrite();
  writeCounter(false);
  record.keep();  // the append is whole: its record stays locked for the caller
  return true;
}

bool WriteProtocol::clearInterruptedShared(bool witnessedAtStart) {
  DbfTable& t = table_;
  // Under the locks an append takes, in its order (header, then indexes), so that no writer is
  // inside a write: the witness goes first, then the mark byte alone (the record count belongs to
  // whoever appends).
  TableLocks::Hold header = holdHeader("reindex");
  TableLocks::Hold indexes = holdIndexes("reindex");
  // Off when the rebuild began, on now: a writer let through during the rebuild died before its
  // keys (no one else is inside a write now), and the rebuilt index may lack them.
  if (!witnessedAtStart && indexes_ && indexes_->writeWitnessed(t)) return false;
  setMarks(false, t.markByte(), true);
  return true;
}

WriteProtocol::Guard WriteProtocol::chooseGuard(const PendingWrite& write) {
  checkState();
  if (!write.appended && (!indexes_ || !indexes_->indexesChange(table_))) return Guard::RecordLock;
  return indexLocksGuardMark() ? Guard::IndexLocks : Guard::HeaderLock;
}

bool WriteProtocol::lockHeader() { return locks().lockHeader(); }

void WriteProtocol::lockIndexes(const char* operation) { holdIndexes(operation).keep(); }

void WriteProtocol::checkInterrupted(const char* operation) {
  DbfTable& t = table_;
  expectRule([&] { return guardHeld(); }, "a left mark looked for without the lock that guards the mark");
  // Another engine writes the table header back from its own copy under the header lock alone,
  // which a key change of ours does not hold: it may have taken the mark off while a writer of
  // ours was inside its write and then died. The structural index's witness, which only our
  // writers set, still tells.
  if (!t.writeMarkSeen() && !(indexes_ && indexes_->writeWitnessed(t))) return;
  // We hold the lock that guards the mark, so the writer that set it is gone.
  state_.interrupted = true;
  checkState();
  if (!indexes_ || !indexes_->toleratesInterruptedWrite(t))
    throw Error(ErrorKind::Corrupt, "Corruption detected: an earlier write was interrupted; the indexes must be rebuilt",
                operation, t.path())
        .because(ErrorCause::InterruptedWrite);
}

void WriteProtocol::mark() {
  DbfTable& t = table_;
  if (state_.markOnDisk) return;
  expectRule([&] { return guardHeld(); }, "the write-in-progress mark set without the lock that guards it");
  setMarks(true, t.markByte());
  // What flags the indexes reaches the disk before any record whose keys they may then lack.
  try {
    if (coveredByStandingWitness()) {
      indexes_->witnessStands(t);
    } else if (indexes_ && !indexes_->toleratesInterruptedWrite(t)) {
      // Exclusive use with a structural index: the standing witness, synced once for the opening
      // whether or not its commits wait for the disk, and not the write witness, synced again
      // after every commit that took it off.
      if (indexLocksGuardMark()) {
        if (!indexes_->witnessStands(t)) syncIndexes();
      } else if (hardCommit()) {
        t.syncTableFile(true);
      } else {
        // Index files of its own, with no commit waiting for the disk: each one's standing
        // witness, synced once for the opening, flags it for an opening of another boot.
        indexes_->witnessStands(t);
      }
    }
  } catch (Error& e) {
    // Nothing of the record is written yet: the write fails as one refused for a lock, and says
    // so, for a failed sync otherwise reads as a write made and maybe not on the disk.
    if (t.shared()) unmark();
    e.because(ErrorCause::NothingWritten);
    throw;
  } catch (...) {
    if (t.shared()) unmark();
    throw;
  }
}

bool WriteProtocol::coveredByStandingWitness() {
  return table_.shared() && indexLocksGuardMark() && !table_.readOnly();
}

void WriteProtocol::checkRecordWrite(const PendingWrite& write, bool indexed) {
  if (!table_.shared()) return;
  if (indexed) {
    expectRule([&] { return !indexes_ || locks().indexesHeld(); },
               "a record whose index entries change written without the index locks");
    expectRule([&] { return state_.markOnDisk; }, "a record whose index entries change written before the mark");
    return;
  }
  expectRule([&] { return !write.appended && !(indexes_ && indexes_->indexesChange(table_)); },
             "a record whose index entries change written under its record lock alone");
}

void WriteProtocol::writeRecord(bool indexed) { writeRecord(table_.pendingWrite(), indexed); }

void WriteProtocol::writeRecord(const PendingWrite& write, bool indexed) {
  // Memos go first: a memo file that refuses the text (damaged, full) leaves the table as it was,
  // without the mark of an interrupted write that would stop every later opening. A memo written
  // for a record that is then not stored is only an unused block.
  writeMemosFirst(write);
  if (indexed) mark();
  checkRecordWrite(write, indexed);
  table_.store(write);
  if (indexed) writeKeys(write.appended);
}

void WriteProtocol::writeKeys(bool appended) {
  if (!indexes_) return;
  expectRule([&] { return !table_.shared() || (locks().indexesHeld() && state_.markOnDisk); },
             "index keys written without the index locks and the mark");
  indexes_->afterWrite(table_, appended);
}

// Shared use, the index locks guarding the mark: takes the mark off (the header's other bytes,
// the record count above all, belong to whoever holds the header lock).
void WriteProtocol::unmark() {
  DbfTable& t = table_;
  if (!state_.markOnDisk) return;
  expectRule([&] { return guardHeld(); }, "the write-in-progress mark cleared without the lock that guards it");
  setMarks(false, t.markByte());
}

void WriteProtocol::writeCounter(bool marked) {
  expectRule([&] { return locks().headerHeld(); }, "the table header written whole without the header lock");
  table_.writeHeader(marked);
}

// Hard commit without a standing witness: the record, its memos and keys on the disk before the
// mark comes off (the mark's removal itself is left to the system's cache: lost, it costs an index
// rebuild, not data). Under a standing witness all of it waits for the commit, and so does a write
// made while hard commit is off (the close's commit syncs it). A sync that fails fails the write
// with the mark left on.
void WriteProtocol::syncWrite() {
  if (coveredByStandingWitness() || !hardCommit()) return;  // the commit syncs it, outside the write's locks
  commitStep(Sync::Written);
}

void WriteProtocol::writeMemosFirst(const PendingWrite& write) {
  if (write.memos->empty()) return;
  writeMemos(write);
  if (table_.shared()) syncMemosBeforeRecords();
}

// A record on the disk never points at memo blocks a later memo may take. With hard commit the
// memos are synced before their record reaches the table file (so it points at its own memo on
// the disk); without it no write waits for the disk, and the memo file guards the blocks instead
// (a header on the disk past them, MemoFile::guardGrowth): after a power cut such a record reads
// its memo, or a lost one, never another record's.
void WriteProtocol::writeMemos(const PendingWrite& write) { table_.writeMemos(write, !hardCommit()); }

void WriteProtocol::syncMemosBeforeRecords() {
  if (table_.memoGrowthUnguarded()) commitStep(Sync::Memos);
}

void WriteProtocol::commitStep(Sync what) {
  DbfTable& t = table_;
  const bool all = what == Sync::Everything;
  try {
    t.syncMemoFile(all);
    if (what == Sync::Memos) return;
    syncTableAndIndexes(all);
  } catch (const Error&) {
    if (what == Sync::Written) flagUnsynced();
    leaveFailedSyncMark(t);
    throw;
  }
}

// The table's and the index files' writeback start together, then each sync waits for its file:
// the disk writes them at once, for about the time of one. Keys may so reach the disk before their
// record, never unflagged: the mark (or the standing witness) is on the disk until the step returns.
// Both syncs are waited for, and the first failure is thrown.
void WriteProtocol::syncTableAndIndexes(bool all) {
  DbfTable& t = table_;
  if (indexes_) {
    t.startTableWriteback();
    indexes_->startIndexWriteback(t);
  }
  std::exception_ptr failed;
  try {
    t.syncTableFile(all);
  } catch (const Error&) {
    failed = std::current_exception();
  }
  try {
    if (indexes_) indexes_->syncIndexes(t, all);
  } catch (const Error&) {
    if (!failed) throw;
  }
  if (failed) std::rethrow_exception(failed);
}

void WriteProtocol::flagUnsynced() noexcept {
  DbfTable& t = table_;
  if (t.readOnly()) return;
  state_.interrupted = true;
  try {
    const MarkedBytes at = t.markByte();
    if (!t.shared()) {
      keepMark();
      if (!state_.markOnDisk) setMarks(true, at);
      return;
    }
    if (state_.markOnDisk) return;  // a write's own, under its locks: it stays
    if (!indexLocksGuardMark()) {
      TableLocks::Hold header = locks().holdHeader();
      if (header.held()) setMarks(true, at);
      return;
    }
    TableLocks::Hold indexes = holdIndexes("sync");
    setMarks(true, at);
  } catch (...) {
    // A lock not granted, or the mark's write refused too: the standing witness stays on (its
    // removal syncs first, and the failed sync is remembered).
  }
}

void WriteProtocol::syncIndexes() {
  if (indexes_) indexes_->syncIndexes(table_, false);
}

void WriteProtocol::beforeChange() {
  if (indexes_) indexes_->beforeChange(table_);
}

void WriteProtocol::restructured() {
  if (indexes_) indexes_->afterRestructure(table_);
  state_.keepMark = false;  // the indexes took the new table
}

void WriteProtocol::keepMark() {
  state_.keepMark = true;
  checkState();
}

void WriteProtocol::replacementAdopted() {
  state_.markOnDisk = state_.keepMark = true;
  checkState();
}

void WriteProtocol::commit() {
  DbfTable& t = table_;
  if (!hardCommit() || t.readOnly()) {
    t.commit();
    return;
  }
  if (!t.shared() && indexes_ && indexes_->standingWitnessOn(t)) {
    t.commit();
    syncWritten();
    return;
  }
  syncWritten();
  t.commit();
}

void WriteProtocol::syncWritten() { commitStep(Sync::Written); }

void WriteProtocol::checkState() {
  expectRule([&] { return !state_.keepMark || !table_.shared(); }, "the mark kept in shared use");
  expectRule([&] { return !state_.markOnDisk || !table_.readOnly(); }, "the mark on the disk of a read-only table");
}

// In shared use the witness alone tells of a writer that died (other engines write the header
// back from their own copy, mark or no mark), so it is on before the mark and off before it. In
// exclusive use no other writer comes between: the mark goes off first.
void WriteProtocol::setMarks(bool on, MarkedBytes at, bool leftByTheDead) {
  DbfTable& t = table_;
  const bool ours = at.tableFile;
  const bool throughHeadPage = ours && t.shared();
  const bool witnessOff = !on && (leftByTheDead || (ours && state_.markOnDisk));
  expectRule([&] { return !ours || guardHeld(); }, "the write-in-progress mark written without the lock that guards it");
  at.bytes[kInProgressByte - at.from] = on ? 1 : 0;
  if (on) witness(true);
  if (throughHeadPage) {
    t.requireWritable("write");
    if (witnessOff) witness(false);
    // Off, the mark's loss costs a rebuild and no data (what it covered is synced, or covered by
    // the standing witness): no commit syncs for it alone.
    if (on) at.file.writeHead(at.from, at.bytes, at.length);
    else at.file.writeHeadLeftToCache(at.from, at.bytes, at.length);
  } else {
    at.file.writeExact(at.from, at.bytes, at.length);
    if (witnessOff) witness(false);
  }
  if (ours) state_.markOnDisk = on;
  checkState();
}

void WriteProtocol::witness(bool on) {
  if (indexes_) indexes_->writeInProgress(table_, on);
}

}  // namespace rt::db
