// DbfTable: the table's record buffer and fields, its moves, changes and appends, commit and
// close, and its locks as the program takes them. Elsewhere: creation and opening (dbf_open.cpp),
// memo fields and lost memos (dbf_memos.cpp), the exclusive-use record cache and mapping
// (dbf_record_cache.cpp), the mend of records lost at the end (dbf_missing_records.cpp), the
// header's writes (dbf_header_write.cpp), PACK and ZAP (dbf_pack.cpp, dbf_replacement.cpp); the
// lock bookkeeping is TableLocks' (table_locks.cpp), the steps of a write WriteProtocol's.
#include "runtime/db/dbf_table.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "runtime/core/error.h"
#include "runtime/core/names.h"
#include "runtime/db/field_codec.h"

namespace rt::db {

DbfTable::DbfTable(File f, DbfLayout layout, bool shared, bool readOnly)
    : file_(std::move(f)), layout_(std::move(layout)), shared_(shared), readOnly_(readOnly) {
  recLen_ = layout_.header.recordLen;
  recCount_ = diskCount_ = layout_.header.recCount;
  blank_.assign(recLen_, ' ');
  for (auto& fd : layout_.fields) blankField(fd, blank_.data());
  rec_ = blank_;
  fileRecs_ = recCount_;
}

DbfTable::~DbfTable() {
  try {
    close();
  } catch (...) {
    // Already reported to whoever called close(); a destructor must not throw.
  }
}

void DbfTable::close() {
  if (!file_.isOpen()) return;
  std::exception_ptr failed;
  try {
    flush();
    if (!shared_ && !readOnly_) {
      flushBlocks();
      if (protocol_.state().markOnDisk) writeHeader(protocol_.state().keepMark);
    }
  } catch (...) {
    failed = std::current_exception();
  }
  locks_.releaseRecordsAndFile();
  unmap();
  if (!failed) {
    closeFiles();
    return;
  }
  // The files closed all the same, with their locks; the write's failure is the close's.
  file_.close();
  memo_.reset();
  std::rethrow_exception(failed);
}

// Both files closed whatever happens; a sync of either that failed before, or a close that fails
// (a network file system's report of writes it could not carry), fails the close, naming the file.
void DbfTable::closeFiles() {
  std::exception_ptr first;
  try {
    file_.closeReporting();
  } catch (...) {
    first = std::current_exception();
  }
  try {
    if (memo_) {
      if (TableLocks::Hold memoLock = locks_.holdMemo(*memo_, true, false); memoLock.held()) memo_->giveBackReserve();
      memo_->closeReporting();
    }
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  memo_.reset();
  if (first) std::rethrow_exception(first);
}

int DbfTable::fieldIndex(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string key(name);
  if (auto it = fieldIndexOf_.find(key); it != fieldIndexOf_.end()) return it->second;
  int found = -1;
  for (size_t i = 0; i < layout_.fields.size() && found < 0; ++i)
    if (sameName(layout_.fields[i].name, name)) found = int(i);  // field names are ASCII, as every name of the runtime
  if (fieldIndexOf_.size() >= 512) fieldIndexOf_.clear();  // names built at run time stay few
  fieldIndexOf_.emplace(std::move(key), found);
  return found;
}

bool DbfTable::clearInterruptedWrite(bool witnessedAtStart) {
  if (!readOnly_) {
    if (!shared_) writeHeader(false);
    else if (!protocol_.clearInterruptedShared(witnessedAtStart)) return false;
  }
  protocol_.interruptedCleared();
  return true;
}

// --- records ---

void DbfTable::refresh() {
  if (!shared_) return;
  const uint32_t n = countOnDisk();
  if (layout_.recordsMissing > 0) {
    // Counted from the size until it is mended, here or by another opening (which may have
    // appended since: its count then fits the file again).
    if (recordOffset(n + 1) > file_.size()) return;
    layout_.recordsMissing = 0;
  }
  if (n != recCount_ && recordOffset(n + 1) > file_.size())
    throw Error(ErrorKind::Corrupt, "Corruption detected: file is truncated", "read", path())
        .because(ErrorCause::Truncated);
  recCount_ = diskCount_ = n;
}

void DbfTable::store(const PendingWrite& write) {
  storeRecord(write.recno, write.record);
  dirty_ = appended_ = false;
}

void DbfTable::storeAppended(uint32_t n, std::vector<uint8_t> image) {
  image.push_back(0x1A);
  file_.writeExact(recordOffset(n), image.data(), image.size());
  image.pop_back();
  recCount_ = diskCount_ = n;
  recno_ = n;
  rec_ = std::move(image);
  loaded_ = true;
  pendingMemos_.clear();
  dirty_ = false;
}

void DbfTable::goTo(uint32_t n) {
  flush();
  if (shared_ && n > recCount_) refresh();  // another process may have appended
  if (n >= 1 && n <= recCount_) {
    recno_ = n;
    if (shared_) loaded_ = false;
    else loadRecord(n, rec_.data());
  } else {
    rec_ = blank_;
    recno_ = recCount_ + 1;
    loaded_ = true;
  }
  if (!pendingMemos_.empty()) pendingMemos_.clear();
}

void DbfTable::loadCurrent() {
  loaded_ = true;
  loadRecord(recno_, rec_.data());
}

void DbfTable::reload() {
  if (dirty_) return;
  if (shared_) refresh();
  goTo(recno_);
}

Value DbfTable::get(size_t i) {
  const FieldDescriptor& f = layout_.fields.at(i);
  ensureLoaded();
  if (f.isMemo()) return getMemo(i);
  return readFieldValue(f, rec_.data());
}

void DbfTable::requireWritable(const char* op) {
  if (readOnly_)
    throw Error(ErrorKind::Write, "Write error: the table is open read-only", op, path()).because(ErrorCause::ReadOnly);
}

void DbfTable::prepareChange() {
  requireWritable("write");
  if (shared_ && !appended_ && !locks_.fileLocked() && !locks_.recordLocked(recno_))
    throw Error(ErrorKind::Lock, "Lock required", "write", path()).because(ErrorCause::LockNeeded);
  if (!dirty_) {
    protocol_.beforeChange();
    rewriteLostMemos();
  }
  dirty_ = true;
}

void DbfTable::put(size_t i, const Value& v) {
  const FieldDescriptor& f = layout_.fields.at(i);
  if (atPhantom()) return;  // a write at the end of the table has no record to land in
  ensureLoaded();
  if (f.isMemo()) {
    checkMemoValue(f, v);
    prepareChange();
    pendingMemos_[i] = v.str();
    return;
  }
  // Convert into a copy first so a refused value leaves the record untouched.
  uint8_t scratch[64];
  if (f.len <= sizeof scratch) {
    FieldDescriptor at0 = f;
    at0.offset = 0;
    writeFieldValue(at0, scratch, v, path());
    prepareChange();
    std::memcpy(rec_.data() + f.offset, scratch, f.len);
  } else {
    std::vector<uint8_t> copy(rec_);
    writeFieldValue(f, copy.data(), v, path());
    prepareChange();
    rec_.swap(copy);
  }
}

void DbfTable::setDeleted(bool del) {
  if (atPhantom()) return;
  ensureLoaded();
  if (deleted() == del) return;
  prepareChange();
  rec_[0] = del ? '*' : ' ';
}

void DbfTable::discardChanges() {
  if (!dirty_) return;
  pendingMemos_.clear();
  if (appended_) {
    rec_ = blank_;
    return;
  }
  dirty_ = false;
  loadCurrent();
}

bool DbfTable::append(const std::vector<std::pair<size_t, Value>>& values) {
  requireWritable("append");
  // The new record's image first: a refused value stops the append before it begins.
  std::vector<uint8_t> image(blank_);
  std::unordered_map<size_t, std::string> memos;
  for (const auto& [i, v] : values) {
    const FieldDescriptor& f = layout_.fields.at(i);
    if (!f.isMemo()) {
      writeFieldValue(f, image.data(), v, path());
      continue;
    }
    checkMemoValue(f, v);
    memos[i] = v.str();
  }
  flush();
  // A count beyond the file's end would place the record on a number already counted, and leave
  // the count past it: no append until the table is mended.
  if (shared_ && layout_.recordsMissing > 0) {
    refresh();
    if (layout_.recordsMissing > 0) return false;
  }
  if (!shared_) {
    // Exclusive use: the record reaches the file whole when it is flushed.
    if (!protocol_.state().markOnDisk) protocol_.mark();
    ++recCount_;
    recno_ = recCount_;
    rec_ = std::move(image);
    loaded_ = true;
    pendingMemos_ = std::move(memos);
    dirty_ = appended_ = true;
    return true;
  }
  return protocol_.appendShared(std::move(image), memos);
}

void DbfTable::markDurably() {
  flush();
  flushBlocks();
  if (shared_ || readOnly_) return;
  protocol_.mark();
  protocol_.commitStep(WriteProtocol::Sync::Written);
}

void DbfTable::syncWritten() { protocol_.syncWritten(); }

void DbfTable::commit() {
  flush();
  if (!shared_ && !readOnly_) {
    flushBlocks();
    if (protocol_.state().markOnDisk && !protocol_.state().keepMark) writeHeader(false);
  }
}

// --- locks ---

void DbfTable::unlockRecord(uint32_t n) {
  if (!locks_.recordLocked(n)) return;
  if (n == recno_ && dirty_) flush();
  locks_.unlockRecord(n);
}

void DbfTable::unlockAll() {
  if (file_.isOpen()) flush();
  locks_.releaseRecordsAndFile();
}

// flock converts a lock by dropping it and taking the new one: a conversion refused leaves none,
// and the shared lock is taken again at once (whoever refused it holds the table open meanwhile,
// so no exclusive opening comes between).
bool DbfTable::holdAlone() {
  if (file_.lockOpen(true)) return true;
  shareAgain();  // a refused conversion of the whole-file lock has dropped the shared one
  return false;
}

void DbfTable::shareAgain() noexcept { file_.lockOpen(false); }

std::optional<bool> DbfTable::openedElsewhere() {
  return file_.lockedElsewhere(kOpenLock.offset, kOpenLock.length, File::LockKind::Open);
}

}  // namespace rt::db
