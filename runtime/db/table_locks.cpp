// TableLocks: the locks of a table's opening, taken in the lock order and given back by holds.
#include "runtime/db/table_locks.h"

#include <algorithm>
#include <string>

#include "runtime/core/error.h"
#include "runtime/db/cdx_bag.h"
#include "runtime/db/memo_file.h"
#include "runtime/db/protocol_check.h"
#include "runtime/db/write_protocol.h"

namespace rt::db {

void TableLocks::schemeForStructuralIndex() {
  if (records_.empty() && !fileLocked_ && headerDepth_ == 0 && headerReadDepth_ == 0) scheme_ = lockSchemeFor(true);
}

void TableLocks::expectNoInnerLock(const char* rule) const {
  expectRule([&] { return indexDepth_ == 0 && indexFileHolds_ == 0 && memoHolds_ == 0; }, rule);
}

// --- record and file locks ---

bool TableLocks::lockRecord(uint32_t n) {
  if (!writable_) {
    if (!recordLocked(n)) records_.push_back(n);
    return true;
  }
  if (recordLocked(n)) return true;
  const LockRange r = scheme_.record(n, headerLen_, recordLen_);
  // Such a lock would meet the open lock of every other opening, or release this one's own.
  if (reachesOpenLock(r))
    throw userError(ErrorKind::Lock, "Rekordu nr " + std::to_string(n) +
                    " nie mox`na zablokowac`: tabela jest za dux`a dla schematu blokad", "lock", file_.path());
  if (!file_.lockRange(r.offset, r.length, true, File::LockKind::Record)) return false;
  records_.push_back(n);
  return true;
}

void TableLocks::unlockRecord(uint32_t n) noexcept {
  auto it = std::find(records_.begin(), records_.end(), n);
  if (it == records_.end()) return;
  records_.erase(it);
  if (writable_) {
    const LockRange r = scheme_.record(n, headerLen_, recordLen_);
    file_.unlockRange(r.offset, r.length);
  }
}

void TableLocks::dropRecord(uint32_t n) noexcept {
  auto it = std::find(records_.begin(), records_.end(), n);
  if (it == records_.end()) return;
  records_.erase(it);
  if (writable_ && !fileLocked_) {
    const LockRange r = scheme_.record(n, headerLen_, recordLen_);
    file_.unlockRange(r.offset, r.length);
  }
}

bool TableLocks::recordLocked(uint32_t n) const {
  return std::find(records_.begin(), records_.end(), n) != records_.end();
}

bool TableLocks::lockFile() {
  if (fileLocked_) return true;
  if (writable_) {
    // Our own record locks lie inside the range; the kernel merges them with the file lock, so
    // they leave the list afterwards rather than before (never a moment without a lock).
    const LockRange r = scheme_.file();
    if (!file_.lockRange(r.offset, r.length, true, File::LockKind::FileLock)) return false;
  }
  fileLocked_ = true;
  return true;
}

// Every lock given back lies in the span from the lowest to the highest range held, and all of
// them go: one unlock over the span does it (unlocking a range we do not hold leaves other
// processes' locks alone). In every scheme the header byte lies outside the record and file
// ranges, so it stays locked.
void TableLocks::releaseRecordsAndFile() noexcept {
  if (writable_ && (fileLocked_ || !records_.empty())) {
    uint64_t from = UINT64_MAX, to = 0;
    auto cover = [&](LockRange r) {
      from = std::min(from, r.offset);
      to = std::max(to, r.offset + r.length);
    };
    if (fileLocked_) cover(scheme_.file());
    for (uint32_t n : records_) cover(scheme_.record(n, headerLen_, recordLen_));
    file_.unlockRange(from, to - from);
  }
  fileLocked_ = false;
  records_.clear();
}

// --- the header lock ---

// Writers hold it for microseconds: it is waited for a little, never forever.
bool TableLocks::lockHeader(bool wait) {
  if (!shared_) return true;
  if (headerDepth_ > 0) {
    ++headerDepth_;
    return true;
  }
  const LockRange r = scheme_.header();
  if (wait) {
    expectNoInnerLock("the header lock asked for while the index locks are held (the order is header, then indexes)");
    if (!file_.lockRangeWaiting(r.offset, r.length, true, File::LockKind::Header)) return false;
  } else if (!file_.lockRange(r.offset, r.length, true, File::LockKind::Header)) {
    return false;
  }
  headerDepth_ = 1;
  return true;
}

void TableLocks::unlockHeader() noexcept {
  if (!shared_) return;
  if (--headerDepth_ == 0) {
    const LockRange r = scheme_.header();
    file_.unlockRange(r.offset, r.length);
  }
}

bool TableLocks::lockHeaderForReading() {
  if (!shared_ || headerReadDepth_++ > 0 || headerDepth_ > 0) return true;
  expectNoInnerLock("the header lock asked for an index read while the index locks are held (the order is header, "
                    "then indexes)");
  const LockRange r = scheme_.header();
  headerReadLocked_ = file_.lockRangeWaiting(r.offset, r.length, false, File::LockKind::Header);
  if (!headerReadLocked_) --headerReadDepth_;
  return headerReadLocked_;
}

void TableLocks::unlockHeaderForReading() noexcept {
  if (!shared_ || headerReadDepth_ == 0 || --headerReadDepth_ > 0) return;
  if (headerReadLocked_) {
    headerReadLocked_ = false;
    const LockRange r = scheme_.header();
    file_.unlockRange(r.offset, r.length);
  }
}

// --- the index locks of a write ---

bool TableLocks::lockIndexes() {
  if (!indexes_) return true;
  if (!indexes_->lockIndexes(table_)) return false;
  ++indexDepth_;
  return true;
}

void TableLocks::unlockIndexes() noexcept {
  if (!indexes_ || indexDepth_ == 0) return;
  --indexDepth_;
  indexes_->unlockIndexes(table_);
}

// --- holds ---

TableLocks::Hold TableLocks::holdRecord(uint32_t n) {
  const bool before = recordLocked(n);
  const bool granted = lockRecord(n);
  Hold hold(*this, Hold::Kind::Record, granted, granted && !before);
  hold.record_ = n;
  return hold;
}

TableLocks::Hold TableLocks::holdHeader() {
  const bool granted = lockHeader();
  return Hold(*this, Hold::Kind::Header, granted, granted);
}

TableLocks::Hold TableLocks::holdHeaderForReading() {
  const bool granted = lockHeaderForReading();
  return Hold(*this, Hold::Kind::HeaderForReading, granted, granted);
}

TableLocks::Hold TableLocks::holdHeaderAtOnce() {
  const bool granted = lockHeader(false);
  return Hold(*this, Hold::Kind::Header, granted, granted);
}

TableLocks::Hold TableLocks::holdIndexes() {
  const bool granted = lockIndexes();
  return Hold(*this, Hold::Kind::Indexes, granted, granted && indexes_);
}

TableLocks::Hold TableLocks::holdIndexFile(File& index, bool exclusive, bool wait) {
  const LockRange r = kIndexFileLock;
  const bool granted = wait ? index.lockRangeWaiting(r.offset, r.length, exclusive, File::LockKind::Index)
                            : index.lockRange(r.offset, r.length, exclusive, File::LockKind::Index);
  if (granted) ++indexFileHolds_;
  Hold hold(*this, Hold::Kind::IndexFile, granted, granted);
  hold.file_ = &index;
  return hold;
}

TableLocks::Hold TableLocks::holdBag(CdxBag& bag) {
  const bool granted = bag.lockFile(true);
  if (granted) ++indexFileHolds_;
  Hold hold(*this, Hold::Kind::Bag, granted, granted);
  hold.bag_ = &bag;
  return hold;
}

TableLocks::Hold TableLocks::holdMemo(MemoFile& memo, bool exclusive, bool wait) {
  if (!shared_ || (exclusive && !writable_)) return Hold(*this, Hold::Kind::Memo, true, false);
  if (wait) expectRule([&] { return memoHolds_ == 0; }, "the memo file's lock asked for while it is held");
  const bool granted = memo.lock(exclusive, wait);
  if (granted) ++memoHolds_;
  Hold hold(*this, Hold::Kind::Memo, granted, granted);
  hold.memo_ = &memo;
  return hold;
}

void TableLocks::Hold::release() noexcept {
  if (!mine_) return;
  mine_ = false;
  switch (kind_) {
    case Kind::Record:
      locks_->dropRecord(record_);
      break;
    case Kind::Header:
      locks_->unlockHeader();
      break;
    case Kind::HeaderForReading:
      locks_->unlockHeaderForReading();
      break;
    case Kind::Indexes:
      locks_->unlockIndexes();
      break;
    case Kind::IndexFile:
      file_->unlockRange(kIndexFileLock.offset, kIndexFileLock.length);
      --locks_->indexFileHolds_;
      break;
    case Kind::Bag:
      bag_->unlockFile();
      --locks_->indexFileHolds_;
      break;
    case Kind::Memo:
      memo_->unlock();
      --locks_->memoHolds_;
      break;
  }
}

}  // namespace rt::db
