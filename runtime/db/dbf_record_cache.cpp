// DbfTable's record I/O: in shared use each record read and written through; in exclusive use
// appended records gathered and written in long runs, and records read through a mapping of the
// file. A scan reads the file in large runs either way.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "runtime/db/dbf_table.h"

namespace rt::db {

namespace {

constexpr size_t kPendingBytes = 1u << 20;  // appended records written in runs of this size

}  // namespace

void DbfTable::unmap() noexcept {
  if (map_) {
    ::munmap(map_, mapLen_);
    map_ = nullptr;
    mapLen_ = 0;
  }
}

// Exclusive use reads records through a read-only shared mapping of the file (coherent with our
// own pwrite calls); it is made, or grown, when a read reaches past it.
bool DbfTable::mapped(uint64_t end) {
  if (end <= mapLen_) return true;
  unmap();
  uint64_t size = file_.size();
  if (size < end || size == 0) return false;
  // Exclusive use reads the whole file at once and writes with pwrite (coherent with the map).
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, file_.fd(), 0);
  if (p == MAP_FAILED) return false;
  map_ = static_cast<uint8_t*>(p);
  mapLen_ = size;
  return true;
}

// Shared use reads and writes with pread/pwrite: faulting pages of a mapping in at random costs
// more than the calls it saves.
void DbfTable::readAt(uint64_t off, void* out, size_t n) { file_.readExact(off, out, n); }

void DbfTable::writeAt(uint64_t off, const void* in, size_t n) {
  requireWritable("write");
  file_.writeExact(off, in, n);
}

void DbfTable::loadRecord(uint32_t n, uint8_t* out) {
  if (shared_) {
    readAt(recordOffset(n), out, recLen_);
    return;
  }
  if (const uint8_t* waiting = pendingRecord(n)) {
    std::memcpy(out, waiting, recLen_);
    return;
  }
  if (n > fileRecs_) {  // appended, not stored yet
    std::memcpy(out, blank_.data(), recLen_);
    return;
  }
  const uint64_t off = recordOffset(n);
  if (mapped(off + recLen_)) std::memcpy(out, map_ + off, recLen_);
  else file_.readExact(off, out, recLen_);
}

void DbfTable::storeRecord(uint32_t n, const uint8_t* rec) {
  if (shared_) {
    writeAt(recordOffset(n), rec, recLen_);
    return;
  }
  if (uint8_t* waiting = pendingRecord(n)) {
    std::memcpy(waiting, rec, recLen_);
    return;
  }
  const uint32_t pc = pendingCount();
  const uint32_t next = pc ? pendingFirst_ + pc : fileRecs_ + 1;
  if (n == next) {
    if (!pc) pendingFirst_ = n;
    pending_.insert(pending_.end(), rec, rec + recLen_);
    if (pending_.size() >= kPendingBytes) writePending();
    return;
  }
  writePending();  // the file stays contiguous before anything is written past it
  protocol_.syncMemosBeforeRecords();
  file_.writeExact(recordOffset(n), rec, recLen_);
  fileRecs_ = std::max(fileRecs_, n);
}

void DbfTable::writePending() {
  if (pending_.empty()) return;
  protocol_.syncMemosBeforeRecords();
  const uint32_t pc = pendingCount();
  file_.writeExact(recordOffset(pendingFirst_), pending_.data(), pending_.size());
  fileRecs_ = std::max(fileRecs_, pendingFirst_ + pc - 1);
  pending_.clear();
}

void DbfTable::flushBlocks() {
  if (shared_ || readOnly_) return;
  const bool any = !pending_.empty();
  writePending();
  if (any || recCount_ != diskCount_) {
    writeEofMark();
    diskCount_ = recCount_;
    writeHeader(protocol_.state().markOnDisk);
  }
}

void DbfTable::writeEofMark() {
  uint8_t eof = 0x1A;
  file_.writeExact(recordOffset(recCount_ + 1), &eof, 1);
}

void DbfTable::scan(const std::function<void(uint32_t, const uint8_t*)>& fn) {
  if (!shared_) flushBlocks();
  else refresh();
  const uint32_t onDisk = shared_ ? recCount_ : fileRecs_;
  if (!shared_ && onDisk > 0 && mapped(recordOffset(onDisk + 1))) {
    for (uint32_t n = 1; n <= onDisk; ++n)
      fn(n, n == recno_ && dirty_ ? rec_.data() : map_ + recordOffset(n));
    return;
  }
  const uint32_t batch = uint32_t(std::max<size_t>(1, (4u << 20) / recLen_));
  std::vector<uint8_t> buf(size_t(batch) * recLen_);
  for (uint32_t first = 1; first <= onDisk; first += batch) {
    uint32_t count = std::min(batch, onDisk - first + 1);
    file_.readExact(recordOffset(first), buf.data(), size_t(count) * recLen_);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t n = first + i;
      fn(n, n == recno_ && dirty_ ? rec_.data() : buf.data() + size_t(i) * recLen_);
    }
  }
}

}  // namespace rt::db
