// WriteProtocol: the steps of a table write, in the order write_protocol.h gives.
#include "runtime/db/write_protocol.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/record_lock.h"

namespace rt::db {

void WriteProtocol::violated(const char* rule) {
  std::fprintf(stderr, "write protocol: %s\n", rule);
  std::fflush(stderr);
  std::abort();
}

bool WriteProtocol::hardCommit() { return context().settings.hardCommit; }

bool WriteProtocol::headerHeld() const { return !table_.shared() || table_.headerLockDepth_ > 0; }

bool WriteProtocol::indexLocksGuardMark() { return indexes_ && indexes_->indexLocksGuardMark(table_); }

bool WriteProtocol::guardHeld() {
  if (!table_.shared()) return true;
  return indexLocksGuardMark() ? indexDepth_ > 0 : headerHeld();
}

// In shared use a write takes the locks of what it changes and no more. The record lock (held by
// the caller) covers the record and its memo pointers; the memo file's lock its blocks. Only a
// write that changes an index entry takes the index locks, and only it sets the mark of a write in
// progress, the one thing that can leave the table and its indexes disagreeing when a process dies.
// The header lock guards the record count: an update does not change it, so it takes the lock only
// where no index lock is common to every writer of the table and the mark needs one.
void WriteProtocol::writeBuffer() {
  DbfTable& t = table_;
  if (!t.shared()) {
    writeRecord(true);
    return;
  }
  writeMemosFirst();
  const Guard guard = chooseGuard();
  if (guard == Guard::RecordLock) {
    writeRecord(false);
    t.stampDate();
    state_.recordsUnsynced = true;  // for the commit to sync
    checkState();
    return;
  }
  const bool headerGuardsMark = guard == Guard::HeaderLock;
  if (headerGuardsMark && !lockHeader())
    throw Error(ErrorKind::Lock, "Lock failure: the table's header lock is held elsewhere", "write", t.path(), 0, true);
  HeaderHold header{headerGuardsMark ? this : nullptr};
  IndexHold indexes = holdIndexes("write");
  checkInterrupted("write");
  writeRecord(true);
  syncWrite();
  if (headerGuardsMark) {
    writeCounter(false);
  } else {
    unmark();
    t.stampDate();
  }
}

bool WriteProtocol::appendShared(std::vector<uint8_t> image, const std::unordered_map<size_t, std::string>& memos) {
  DbfTable& t = table_;
  // Memos before the record, as every write does, and before the locks, so that their sync keeps
  // no other writer waiting: a memo file that refuses the text leaves the table as it was.
  t.writeMemos(memos, image.data());
  syncMemosBeforeRecords();
  if (!lockHeader()) return false;
  HeaderHold header{this};
  IndexHold indexes = holdIndexes("append");
  t.refresh();
  checkInterrupted("append");
  uint32_t n = t.recCount_ + 1;
  // Every other append computes the same n: a failure gives the lock back, or their appends are
  // refused until this process unlocks all (after the record's write the mark refuses them anyway,
  // but the caller, told of the failure, does not know it holds the lock).
  RecordLock record(t, n);
  if (!record.granted()) return false;  // cannot happen unless a foreign scheme holds it
  mark();
  checkRecordWrite(true);
  std::vector<uint8_t> bytes(image);
  bytes.push_back(0x1A);
  t.file_.writeExact(t.recordOffset(n), bytes.data(), bytes.size());
  t.holdAppended(n, std::move(image));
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
  if (!lockHeader())
    throw Error(ErrorKind::Lock, "Lock failure: the table's header lock is held elsewhere", "reindex", t.path(), 0, true);
  HeaderHold header{this};
  IndexHold indexes = holdIndexes("reindex");
  // Off when the rebuild began, on now: a writer let through during the rebuild died before its
  // keys (no one else is inside a write now), and the rebuilt index may lack them.
  if (!witnessedAtStart && indexes_ && indexes_->writeWitnessed(t)) return false;
  setMarks(false, {t.file_, kInProgressByte, &t.headBytes_[kInProgressByte], 1}, true);
  return true;
}

WriteProtocol::Guard WriteProtocol::chooseGuard() {
  checkState();
  if (!table_.appended_ && (!indexes_ || !indexes_->indexesChange(table_))) return Guard::RecordLock;
  return indexLocksGuardMark() ? Guard::IndexLocks : Guard::HeaderLock;
}

bool WriteProtocol::lockHeader() {
  expect([&] { return indexDepth_ == 0 || headerHeld(); },
         "the header lock asked for while the index locks are held (the order is header, then indexes)");
  return table_.takeHeaderLock();
}

void WriteProtocol::unlockHeader() { table_.releaseHeaderLock(); }

void WriteProtocol::lockIndexes(const char* operation) {
  if (!indexes_) return;
  if (!indexes_->lockIndexes(table_))
    throw Error(ErrorKind::Lock, "Lock failure: an index of the table is being changed elsewhere", operation,
                table_.path(), 0, true);
  ++indexDepth_;
}

void WriteProtocol::unlockIndexes() noexcept {
  if (!indexes_ || indexDepth_ == 0) return;
  --indexDepth_;
  indexes_->unlockIndexes(table_);
}

void WriteProtocol::checkInterrupted(const char* operation) {
  DbfTable& t = table_;
  expect([&] { return guardHeld(); }, "a left mark looked for without the lock that guards the mark");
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
  expect([&] { return guardHeld(); }, "the write-in-progress mark set without the lock that guards it");
  setMarks(true, {t.file_, kInProgressByte, &t.headBytes_[kInProgressByte], 1});
  // What flags the indexes reaches the disk before any record whose keys they may then lack.
  try {
    if (coveredByStandingWitness()) {
      indexes_->witnessStands(t);
    } else if (hardCommit() && indexes_ && !indexes_->toleratesInterruptedWrite(t)) {
      // Exclusive use with a structural index: the standing witness, synced once for the opening,
      // and not the write witness, synced again after every commit that took it off.
      if (indexLocksGuardMark()) {
        if (!indexes_->witnessStands(t)) syncIndexes();
      } else {
        t.file_.sync();
      }
    }
  } catch (...) {
    // Nothing of the record is written yet: the write fails as one refused for a lock.
    if (t.shared()) unmark();
    throw;
  }
}

bool WriteProtocol::coveredByStandingWitness() {
  return table_.shared() && indexLocksGuardMark() && !table_.readOnly();
}

void WriteProtocol::checkRecordWrite(bool indexed) {
  if (!table_.shared()) return;
  if (indexed) {
    expect([&] { return !indexes_ || indexDepth_ > 0; },
           "a record whose index entries change written without the index locks");
    expect([&] { return state_.markOnDisk; }, "a record whose index entries change written before the mark");
    return;
  }
  expect([&] { return !table_.appended_ && !(indexes_ && indexes_->indexesChange(table_)); },
         "a record whose index entries change written under its record lock alone");
}

void WriteProtocol::writeRecord(bool indexed) {
  DbfTable& t = table_;
  // Memos go first: a memo file that refuses the text (damaged, full) leaves the table as it was,
  // without the mark of an interrupted write that would stop every later opening. A memo written
  // for a record that is then not stored is only an unused block.
  writeMemosFirst();
  if (indexed) mark();
  checkRecordWrite(indexed);
  t.storeRecord(t.recno_, t.rec_.data());
  bool appended = t.appended_;
  t.dirty_ = t.appended_ = false;
  if (indexed) writeKeys(appended);
}

void WriteProtocol::writeKeys(bool appended) {
  if (!indexes_) return;
  expect([&] { return !table_.shared() || (indexDepth_ > 0 && state_.markOnDisk); },
         "index keys written without the index locks and the mark");
  indexes_->afterWrite(table_, appended);
}

// Shared use, the index locks guarding the mark: takes the mark off (the header's other bytes,
// the record count above all, belong to whoever holds the header lock).
void WriteProtocol::unmark() {
  DbfTable& t = table_;
  if (!state_.markOnDisk) return;
  expect([&] { return guardHeld(); }, "the write-in-progress mark cleared without the lock that guards it");
  setMarks(false, {t.file_, kInProgressByte, &t.headBytes_[kInProgressByte], 1});
}

void WriteProtocol::writeCounter(bool marked) {
  expect([&] { return headerHeld(); }, "the table header written whole without the header lock");
  table_.writeHeader(marked);
}

// Hard commit without a standing witness: the record, its memos and keys on the disk before the
// mark comes off (the mark's removal itself is left to the system's cache: lost, it costs an index
// rebuild, not data). Under a standing witness all of it waits for the commit, and so does a write
// made while hard commit is off (the close's commit syncs it). A sync that fails fails the write
// with the mark left on.
void WriteProtocol::syncWrite() {
  if (coveredByStandingWitness() || !hardCommit()) {
    state_.recordsUnsynced = true;  // the commit syncs it, outside the write's locks
    checkState();
    return;
  }
  commitStep(Sync::Written);
}

void WriteProtocol::writeMemosFirst() {
  DbfTable& t = table_;
  if (t.pendingMemos_.empty()) return;
  t.writeMemos(t.pendingMemos_, t.rec_.data());
  t.pendingMemos_.clear();
  if (t.shared()) syncMemosBeforeRecords();
}

void WriteProtocol::syncMemosBeforeRecords() {
  if (hardCommit() && table_.memo_ && table_.memo_->writtenSinceSync()) commitStep(Sync::Memos);
}

void WriteProtocol::commitStep(Sync what) {
  DbfTable& t = table_;
  const bool all = what == Sync::Everything;
  try {
    if (t.memo_) {
      if (all) t.memo_->sync();
      else t.memo_->syncIfWritten();
    }
    if (what == Sync::Memos) return;
    syncTableAndIndexes(all);
  } catch (const Error&) {
    if (what == Sync::Written) flagUnsynced();
    throw;
  }
  state_.recordsUnsynced = false;
  checkState();
}

// The table's and the index files' writeback start together, then each sync waits for its file:
// the disk writes them at once, for about the time of one. Keys may so reach the disk before their
// record, never unflagged: the mark (or the standing witness) is on the disk until the step returns.
// Both syncs are waited for, and the first failure is thrown.
void WriteProtocol::syncTableAndIndexes(bool all) {
  DbfTable& t = table_;
  if (indexes_) {
    t.file_.startWriteback();
    indexes_->startIndexWriteback(t);
  }
  std::exception_ptr failed;
  try {
    if (all) t.file_.sync();
    else t.file_.syncIfWritten();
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
  state_.recordsUnsynced = t.shared();
  try {
    MarkedBytes at{t.file_, kInProgressByte, &t.headBytes_[kInProgressByte], 1};
    if (!t.shared()) {
      keepMark();
      if (!state_.markOnDisk) setMarks(true, at);
      return;
    }
    if (state_.markOnDisk) return;  // a write's own, under its locks: it stays
    const bool headerGuards = !indexLocksGuardMark();
    if (headerGuards && !lockHeader()) return;
    HeaderHold header{headerGuards ? this : nullptr};
    if (headerGuards) {
      setMarks(true, at);
      return;
    }
    IndexHold indexes = holdIndexes("sync");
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

void WriteProtocol::syncWritten() {
  if (table_.shared() && !state_.recordsUnsynced) return;
  commitStep(Sync::Written);
}

void WriteProtocol::checkState() {
  expect([&] { return !state_.keepMark || !table_.shared(); }, "the mark kept in shared use");
  expect([&] { return !state_.recordsUnsynced || table_.shared(); }, "records left unsynced in exclusive use");
  expect([&] { return !state_.markOnDisk || !table_.readOnly(); }, "the mark on the disk of a read-only table");
}

// In shared use the witness alone tells of a writer that died (other engines write the header
// back from their own copy, mark or no mark), so it is on before the mark and off before it. In
// exclusive use no other writer comes between: the mark goes off first.
void WriteProtocol::setMarks(bool on, MarkedBytes at, bool leftByTheDead) {
  DbfTable& t = table_;
  const bool ours = &at.file == &t.file_;
  const bool throughHeadPage = ours && t.shared();
  const bool witnessOff = !on && (leftByTheDead || (ours && state_.markOnDisk));
  expect([&] { return !ours || guardHeld(); }, "the write-in-progress mark written without the lock that guards it");
  at.bytes[kInProgressByte - at.from] = on ? 1 : 0;
  if (on) witness(true);
  if (throughHeadPage) {
    t.requireWritable("write");
    if (witnessOff) witness(false);
    at.file.writeHead(at.from, at.bytes, at.length);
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
