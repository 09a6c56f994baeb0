// DbfTable's memo fields: a memo read (on a network under the memo file's lock), one that runs
// past the end of the memo file told once and written again with the record, and the texts of a
// write put into fresh blocks.
#include <string>

#include "runtime/core/error.h"
#include "runtime/db/damage_notice.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/field_codec.h"

namespace rt::db {

// Out of get(): a walk that reads other fields pays nothing for the memo's locks and checks.
Value DbfTable::getMemo(size_t i) {
  auto it = pendingMemos_.find(i);
  if (it != pendingMemos_.end()) return Value::text(it->second);
  if (!memo_) return Value::text("");
  const uint32_t block = readMemoBlock(layout_.fields[i], rec_.data());
  if (block == 0) return Value::text("");
  if (!memo_->readsUnderLock()) {
    if (memo_->pastTheEnd(block)) return lostMemo(i);
    return Value::text(memo_->read(block));
  }
  // On a network the memo another workstation wrote just now may lie past the end of the file
  // as this one's client keeps it: read under the lock, which makes the client ask again.
  const TableLocks::Hold memoLock = holdMemo(false);
  if (memo_->pastTheEnd(block)) return lostMemo(i);
  return Value::text(memo_->read(block));
}

Value DbfTable::lostMemo(size_t i) {
  if (lostMemos_.emplace(std::pair(recno_, i), readMemoBlock(layout_.fields[i], rec_.data())).second)
    tellDamage("Zbio`r " + File::nameOf(path()) + ", rekord " + std::to_string(recno_) + ", pole " +
               layout_.fields[i].name + ": uszkodzona notatka.");
  if (dirty_) pendingMemos_.emplace(i, std::string());
  return Value::text("");
}

bool DbfTable::memoReadsDamaged(size_t i) {
  const FieldDescriptor& f = layout_.fields.at(i);
  if (!f.isMemo() || !memo_ || pendingMemos_.count(i)) return false;
  ensureLoaded();
  const uint32_t block = readMemoBlock(f, rec_.data());
  if (block == 0) return false;  // emptied, not damaged
  get(i);  // the damage told once, and noted
  const auto it = lostMemos_.find({recno_, i});
  return it != lostMemos_.end() && it->second == block && memo_->pastTheEnd(block);
}

// A memo whose text was lost is written again (empty, unless given) with the record; one written
// anew since (here or elsewhere: the record points elsewhere, or its memo is whole now) is left as
// it is, and forgotten.
void DbfTable::rewriteLostMemos() {
  for (auto it = lostMemos_.lower_bound({recno_, 0}); it != lostMemos_.end() && it->first.first == recno_;) {
    const size_t field = it->first.second;
    const uint32_t block = readMemoBlock(layout_.fields[field], rec_.data());
    if (block == it->second && memo_->pastTheEnd(block)) {
      pendingMemos_.emplace(field, std::string());
      ++it;
    } else {
      it = lostMemos_.erase(it);
    }
  }
}

void DbfTable::checkMemoValue(const FieldDescriptor& f, const Value& v) const {
  if (!v.isChar()) throw Error(ErrorKind::Argument, "Data type error", f.name, path());
  if (!memo_) throw Error(ErrorKind::Write, "Write error: no memo file", f.name, path());
}

TableLocks::Hold DbfTable::holdMemo(bool exclusive) {
  TableLocks::Hold hold = locks_.holdMemo(*memo_, exclusive);
  if (!hold.held())
    throw Error(ErrorKind::Lock, "Lock failure: the memo file is being written elsewhere", "memo", memo_->path(), 0, true);
  return hold;
}

void DbfTable::writeMemos(const PendingWrite& write, bool guarded) {
  if (write.memos->empty()) return;
  const TableLocks::Hold memoLock = holdMemo(true);
  memo_->guardGrowth(guarded);
  for (const auto& [i, text] : *write.memos) writeMemoBlock(layout_.fields[i], write.record, memo_->write(text));
  write.memos->clear();
}

void DbfTable::syncMemoFile(bool all) {
  if (!memo_) return;
  if (all) memo_->sync();
  else memo_->syncIfWritten();
}

}  // namespace rt::db
