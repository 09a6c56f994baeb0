// DbfTable's PACK and ZAP: the table rebuilt without its deleted records, or emptied.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/core/error.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/field_codec.h"
#include "runtime/db/swap_journal.h"

namespace rt::db {

// PACK and ZAP build the new table in a file beside the old one and rename it over the old one
// only when it is whole: a failure or a kill before that leaves the old table as it was. The
// new file carries the mark of a write in progress until the indexes are rebuilt, so a kill
// after the rename leaves them flagged as stale.
// PACK also copies the live records' memos to a new memo file, so the blocks of deleted records
// and of memos changed since (written to fresh blocks) are given back. The table and its memo file
// are then put in place as one step through a swap journal.
void DbfTable::pack() {
  requireWritable("pack");
  if (shared_) throw Error(ErrorKind::Lock, "Exclusive required", "PACK", path()).because(ErrorCause::ExclusiveNeeded);
  flush();
  flushBlocks();
  unmap();
  const uint32_t headerLen = layout_.header.headerLen;
  std::vector<const FieldDescriptor*> memoFields;
  std::optional<MemoFile> freshMemo;
  if (memo_ && memo_->kind() == MemoFile::Kind::Fpt) {
    for (const auto& f : layout_.fields)
      if (f.isMemo()) memoFields.push_back(&f);
  }
  const std::string memoTmp = memoFields.empty() ? std::string() : File::siblingTemporary(memo_->path());
  File fresh = createReplacement();
  auto dropNewFiles = [&]() noexcept {
    dropReplacement(fresh);
    freshMemo.reset();
    if (!memoTmp.empty()) File::removeQuietly(memoTmp);
  };
  uint32_t out = 0;
  try {
    if (!memoTmp.empty()) freshMemo.emplace(MemoFile::create(memoTmp, uint16_t(memo_->blockSize())));
    const size_t batch = std::max<size_t>(1, (1u << 20) / recLen_);
    std::vector<uint8_t> buf(batch * recLen_);
    for (uint32_t first = 1; first <= recCount_; first += uint32_t(batch)) {
      uint32_t count = std::min<uint32_t>(uint32_t(batch), recCount_ - first + 1);
      file_.readExact(recordOffset(first), buf.data(), size_t(count) * recLen_);
      size_t kept = 0;
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t* r = buf.data() + size_t(i) * recLen_;
        if (r[0] == '*') continue;
        if (kept != i) std::memmove(buf.data() + kept * recLen_, r, recLen_);
        uint8_t* k = buf.data() + kept * recLen_;
        for (const FieldDescriptor* f : memoFields)
          writeMemoBlock(*f, k, freshMemo->copyFrom(*memo_, readMemoBlock(*f, k)));
        ++kept;
      }
      if (kept) fresh.writeExact(headerLen + uint64_t(out) * recLen_, buf.data(), kept * recLen_);
      out += uint32_t(kept);
    }
    finishReplacement(fresh, out);
    if (freshMemo) freshMemo->sync();
  } catch (...) {
    dropNewFiles();
    throw;
  }
  if (!freshMemo) {
    installReplacement(std::move(fresh), out);
  } else {
    const std::string memoPath = memo_->path();
    std::optional<SwapJournal> journal;
    try {
      journal.emplace(SwapJournal::begin(path(), {{freshMemo->path(), memoPath}, {fresh.path(), path()}}));
    } catch (...) {
      dropNewFiles();
      throw;
    }
    try {
      freshMemo->replace(memoPath);
      fresh.replace(path());
      journal->end();
    } catch (...) {
      // Half the files may be in place: this table and its memo file no longer belong together.
      // The journal stays, and the next opening finishes the renames.
      memo_.reset();
      file_.close();
      throw;
    }
    memo_ = std::move(freshMemo);
    adoptReplacement(std::move(fresh), out);
  }
  // The records are numbered anew (an FPT's lost memos were copied as the empty memos they read as).
  lostMemos_.clear();
  protocol_.restructured();  // the indexes took the new table: the mark may go
  writeHeader(false);
  goTo(1);
}

void DbfTable::zap() {
  requireWritable("zap");
  if (shared_) throw Error(ErrorKind::Lock, "Exclusive required", "ZAP", path()).because(ErrorCause::ExclusiveNeeded);
  unmap();
  File fresh = createReplacement();
  try {
    finishReplacement(fresh, 0);
  } catch (...) {
    dropReplacement(fresh);
    throw;
  }
  installReplacement(std::move(fresh), 0);
  // Appends still waiting, and the buffer's change, go only now: a ZAP that failed before this
  // point leaves them to be written as if it had not been tried.
  dirty_ = appended_ = false;
  pendingMemos_.clear();
  lostMemos_.clear();
  pending_.clear();
  if (memo_ && memo_->kind() == MemoFile::Kind::Fpt) {
    // The table holds no memo pointers any more: an old memo file left by a failure here is only
    // unused space.
    std::string mp = memo_->path();
    uint16_t bs = uint16_t(memo_->blockSize());
    std::string tmp = File::siblingTemporary(mp);
    try {
      MemoFile::create(tmp, bs).sync();
      File::open(tmp).replace(mp);
      File::syncDirectoryOf(mp);
    } catch (...) {
      File::removeQuietly(tmp);
      throw;
    }
    memo_.reset();
    memo_.emplace(MemoFile::open(mp, MemoFile::Kind::Fpt, File::Access::ReadWrite));
  }
  protocol_.restructured();  // the indexes took the new table: the mark may go
  writeHeader(false);
  goTo(1);
}

}  // namespace rt::db
