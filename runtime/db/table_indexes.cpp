// TableIndexes: the bags of a table, their locks and witnesses, the index side of its writes and
// the lock-free index read.
#include "runtime/db/table_indexes.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <utility>

#include "runtime/core/error.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/machine_boot.h"

namespace rt::db {

// --- the bags ---

CdxBag& TableIndexes::add(std::unique_ptr<CdxBag> bag, bool structural) {
  bag->setShared(table_.shared());
  bags_.push_back(std::move(bag));
  if (structural) structural_ = bags_.back().get();
  return *bags_.back();
}

CdxBag& TableIndexes::create(const std::string& path, bool structural) {
  std::unique_ptr<CdxBag> bag = CdxBag::create(path, structural);
  if (structural) table_.markStructuralIndex();
  if (structural && table_.markedInProgress()) bag->setWriteWitness(true);
  return add(std::move(bag), structural);
}

void TableIndexes::clear(bool keepStructural) {
  std::vector<std::unique_ptr<CdxBag>> kept;
  for (auto& b : bags_) {
    if (keepStructural && b.get() == structural_) kept.push_back(std::move(b));
    else b->close();
  }
  bags_ = std::move(kept);
  if (!keepStructural) {
    structural_ = nullptr;
    standingSetHere_ = false;
  }
  if (bags_.empty()) stale_ = staleWitnessed_ = false;
}

void TableIndexes::close() {
  dropStandingWitness();
  std::exception_ptr first;
  for (auto& b : bags_) {
    try {
      b->close();
      b->pager().file().closeReporting();  // a sync that failed, or a close, fails the close
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  bags_.clear();
  structural_ = nullptr;
  standingSetHere_ = false;
  if (first) std::rethrow_exception(first);
}

void TableIndexes::flushWritable() {
  for (auto& b : bags_)
    if (!b->readOnly()) b->flush();
}

bool TableIndexes::refreshBags() {
  bool moved = false;
  for (auto& b : bags_)
    if (b->refresh()) moved = true;
  return moved;
}

// --- the stale flag ---

void TableIndexes::flagStale(const std::string& bagPath) {
  stale_ = true;
  staleBag_ = bagPath;
  // Seen or set under the index lock just now. Visible to every process, it flags their openings
  // too, and a REINDEX of any of them takes it off.
  const CdxBag* structural = structuralBag();
  staleWitnessed_ = structural && structural->writeWitnessed();
}

void TableIndexes::checkStale() {
  if (!stale_) return;
  if (table_.shared() && staleWitnessed_ && !flagStillWitnessed()) {
    // Another process rebuilt the index: it holds every record's keys now.
    stale_ = staleWitnessed_ = false;
    return;
  }
  throw Error(ErrorKind::Corrupt,
              "Corruption detected: the index does not match its table (an earlier write was interrupted); "
              "rebuild it with DBREINDEX",
              "index", staleBag_);
}

// Under the locks this process holds already, or under the structural index's read lock, waited
// for as writers wait: a writer of ours sets the witness under its write lock, and a REINDEX takes
// it off under it.
bool TableIndexes::flagStillWitnessed() {
  CdxBag* bag = structuralBag();
  if (!bag) return true;
  if (indexWriteDepth_ > 0 || indexReadDepth_ > 0) return bag->writeWitnessed();
  TableLocks::Hold hold = table_.locks().holdIndexFile(bag->pager().file(), false, true);
  return !hold.held() || bag->writeWitnessed();
}

void TableIndexes::beforeAppend() {
  if (keys_.anyTags()) checkStale();
}

void TableIndexes::flagIfMarkKept() {
  if (!table_.markKept() || bags_.empty()) return;
  flagStale(bags_.front()->path());
}

bool TableIndexes::flagForMissingRecords() {
  CdxBag* structural = structuralBag();
  if (!structural) return true;
  // The index may hold keys of the lost records: flagged under its lock, as a writer flags it,
  // and on the disk before the count that the keys no longer match.
  TableLocks::Hold hold;
  if (table_.shared() && !(hold = table_.locks().holdIndexFile(structural->pager().file(), true, true)).held())
    return false;
  structural->setWriteWitness(true, true);
  flagStale(structural->path());
  return true;
}

// --- the witnesses ---

void TableIndexes::setStructuralWitness(bool on, bool durable) {
  if (structural_) structural_->setWriteWitness(on, durable);
}

// In shared use the witness is on while a writer of another process changes keys under the
// structural index's lock: only under that lock does it tell of a writer that died. A lock held
// elsewhere is a live writer's (it dies with its process), so it is not waited for; a later write
// looks again under it.
bool TableIndexes::witnessLeftByTheDead(CdxBag& structuralBag) {
  if (!structuralBag.writeWitnessed()) return false;
  if (!table_.shared()) return true;
  TableLocks::Hold hold = table_.locks().holdIndexFile(structuralBag.pager().file(), false, false);
  return hold.held() && structuralBag.writeWitnessed();
}

// A standing witness is kept by the openings that may have written since their last sync. Left
// by a process killed on this machine in this boot, it tells of nothing lost: the system's cache
// holds every write it made, and the write witness tells of one it left half done. Of another
// boot, or over a network file system (whose server's cache is not ours), it may tell of records
// whose keys a power cut lost. Checked under the index lock, so that no writer is inside a write;
// one held elsewhere is a live writer's, and nothing is left.
bool TableIndexes::writesLostWithTheirMachine(CdxBag& structuralBag) {
  const CdxBag::StandingWitness standing = structuralBag.standingWitness();
  if (!standing.on) return false;
  if (table_.onLocalDisk() && standing.boot == machineBoot()) return false;
  const std::optional<bool> kept = table_.openedElsewhere();
  if (kept && *kept) return false;  // another opening keeps it
  TableLocks::Hold hold = table_.locks().holdIndexFile(structuralBag.pager().file(), false, false);
  if (!hold.held() || !structuralBag.standingWitness().on) return false;
  if (structuralBag.readOnly()) return true;
  // The write witness, durable, flags the index for every later opening until it is rebuilt; only
  // then may the standing witness go.
  try {
    structuralBag.setWriteWitness(true, true);
    structuralBag.setStandingWitness(false);
  } catch (const Error&) {
    // Flagged here at least; a later opening finds the standing witness still on.
  }
  return true;
}

void TableIndexes::readyForIndexWrites() noexcept {
  CdxBag* bag = structuralBag();
  if (!table_.shared() || !bag || bag->readOnly() || bag->standingWitness().on) return;
  TableLocks::Hold hold = table_.locks().holdIndexFile(bag->pager().file(), true, true);
  if (!hold.held()) return;
  try {
    witnessStands(table_);
  } catch (const Error&) {
    // The first write that moves an index entry sets it then.
  }
}

bool TableIndexes::ownWritesUnsynced() const {
  if (table_.writtenSinceSync()) return true;
  for (const auto& b : bags_)
    if (!b->readOnly() && b->pager().file().writtenSinceSync()) return true;
  return false;
}

void TableIndexes::dropStandingWitness() noexcept {
  std::vector<CdxBag*> bags = standingBags();
  bags.erase(std::remove_if(bags.begin(), bags.end(), [](CdxBag* b) { return !b->standingWitness().on; }), bags.end());
  if (bags.empty() || table_.readOnly()) return;
  // While the indexes are flagged it may be all of the flag on the disk (the opening could not set
  // the write witness in its place): it stays until a rebuild.
  if (stale_) return;
  // An opening that wrote with hard commit off, on a local disk, leaves the witness on rather than
  // wait for the disk at its close: the system's writeback takes its writes there, and only an
  // opening of another boot (after a power cut, or a restart) rebuilds the index. Over a network
  // each later opening would rebuild, so there the files are synced and the witness taken off.
  if (table_.onLocalDisk() && ownWritesUnsynced()) return;
  const std::optional<bool> others = table_.openedElsewhere();
  if (!others || *others) return;
  std::vector<TableLocks::Hold> holds;
  for (CdxBag* bag : bags) {
    holds.push_back(table_.locks().holdIndexFile(bag->pager().file(), true, false));
    if (!holds.back().held()) return;
  }
  try {
    // The witness stands for writes of every opening since it was set, this one's or others'
    // (with hard commit off, or killed): they are on the disk only once the table's files are
    // synced, whoever syncs them (a sync carries every process's writes to its file). One that an
    // exclusive opening set stands for that opening's writes alone: those not synced yet.
    if (!table_.shared() && standingSetHere_) table_.syncWritten();
    else table_.syncForWitnessRemoval();
    for (CdxBag* bag : bags) bag->setStandingWitness(false);
  } catch (const Error&) {
    // Left on, with what it stands for: the next opening of another boot rebuilds the index.
  }
}

// PACK and ZAP put in place a new table marked as a write in progress, synced, before its indexes
// are rebuilt: the structural index's witness, which tells that mark from one another engine
// wrote back, is on the disk before it.
void TableIndexes::witnessDurably() {
  if (table_.shared() || table_.readOnly()) return;  // refused by the table
  setStructuralWitness(true, true);
}

// --- a rebuild of every tag ---

TableIndexes::Rebuild TableIndexes::beginRebuild() {
  // Flagged before the rebuild began: the rebuilt index holds every record's keys and the flag can
  // go. With a structural index the flag may be byte 14 alone (another engine's header written
  // back) while the witness is off: writers of ours are then let through between the bags' locks,
  // and one that dies meanwhile leaves the witness on, which must stay. So whether the witness
  // stood at the start is noted: in shared use under the rebuild's own write lock of the
  // structural index (noteWitness), where no writer of ours is inside a write. While it stands
  // every writer of ours refuses, so no write slips in.
  CdxBag* structural = structuralBag();
  // A write of this process that failed half-way left the witness on and noted it nowhere else.
  Rebuild rebuild{structural, false, stale_ || table_.interruptedWrite()};
  if (!table_.shared()) {
    rebuild.witnessed = structural && structural->writeWitnessed();
    rebuild.flagged = rebuild.flagged || rebuild.witnessed;
    // A flagged table stays flagged until the rebuild is whole, whatever fails before: commit and
    // close leave its mark.
    if (rebuild.flagged) table_.keepMarkOfAFailedWrite();
    // The new index is synced: until it is in place the old one must be flagged, whatever of the
    // records reached the disk. So the table is marked as a write in progress, durably, and the
    // witness that tells the mark ours is on the disk before it. (Shared use syncs nothing, as an
    // ordinary write.)
    setStructuralWitness(true, true);
    table_.markDurably();
  }
  return rebuild;
}

void TableIndexes::noteWitness(Rebuild& rebuild, CdxBag& bag) {
  if (!table_.shared() || &bag != rebuild.structural) return;
  rebuild.witnessed = bag.writeWitnessed();
  rebuild.flagged = rebuild.flagged || rebuild.witnessed;
}

void TableIndexes::endRebuild(const Rebuild& rebuild) {
  if (!rebuild.flagged) return;
  if (table_.clearInterruptedWrite(rebuild.witnessed)) {
    stale_ = staleWitnessed_ = false;
    return;
  }
  flagStale(rebuild.structural->path());
  throw Error(ErrorKind::Corrupt,
              "Corruption detected: a write of another process was interrupted during the rebuild; the index "
              "stays flagged, rebuild it again with DBREINDEX",
              "reindex", rebuild.structural->path())
      .because(ErrorCause::InterruptedWrite);
}

// --- the locks ---

bool TableIndexes::lockBags(bool forWriting) {
  for (size_t i = 0; i < bags_.size(); ++i) {
    if (bags_[i]->lockFile(forWriting && !bags_[i]->readOnly())) continue;
    for (size_t j = 0; j < i; ++j) bags_[j]->unlockFile();
    return false;
  }
  return true;
}

void TableIndexes::unlockBags() noexcept {
  for (auto& b : bags_) b->unlockFile();
}

bool TableIndexes::lockIndexes(DbfTable&) {
  if (indexWriteDepth_ > 0) {
    ++indexWriteDepth_;
    return true;
  }
  if (!lockBags(true)) return false;
  indexWriteDepth_ = 1;
  return true;
}

void TableIndexes::unlockIndexes(DbfTable&) noexcept {
  if (indexWriteDepth_ == 0 || --indexWriteDepth_ > 0) return;
  // Pages a write that failed half-way left unpublished go before its lock does.
  for (auto& b : bags_) b->dropUnpublished();
  // A read scope still open keeps its read locks (a write lock turns into a read lock in place).
  if (indexReadDepth_ > 0) lockBags(false);
  else unlockBags();
}

TableIndexes::BagChange::BagChange(TableIndexes& indexes, CdxBag& bag, const char* operation) {
  DbfTable& table = indexes.table_;
  if (!table.shared()) return;
  // Without the table's lock a network client would gather the keys from the table's count and
  // records as it kept them since this workstation's last lock of it: another's appends and key
  // changes since then left out of the rebuilt tag.
  header_ = table.locks().holdHeader();
  if (!header_.held())
    throw Error(ErrorKind::Lock, "Lock failure: the table's header lock is held elsewhere", operation, table.path(),
                0, true);
  bag_ = table.locks().holdBag(bag);
  if (!bag_.held())
    throw Error(ErrorKind::Lock, "Lock failure: an index of the table is being changed elsewhere", operation,
                bag.path(), 0, true);
  bag.refresh();
}

// --- the index side of a write (RecordListener) ---

void TableIndexes::beforeChange(DbfTable&) {
  if (!keys_.anyTags()) return;
  checkStale();
  noteOldEntries();
}

bool TableIndexes::indexesChange(DbfTable&) { return entriesChange(); }

bool TableIndexes::writeWitnessed(DbfTable&) {
  const CdxBag* bag = structuralBag();
  return bag && bag->writeWitnessed();
}

void TableIndexes::syncIndexes(DbfTable&, bool all) {
  std::exception_ptr failed;
  for (auto& b : bags_) {
    if (b->readOnly()) continue;
    try {
      if (all) b->pager().file().sync();
      else b->pager().file().syncIfWritten();
    } catch (const Error&) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
}

void TableIndexes::startIndexWriteback(DbfTable&) noexcept {
  for (auto& b : bags_)
    if (!b->readOnly()) b->pager().file().startWriteback();
}

bool TableIndexes::indexLocksGuardMark(DbfTable&) { return structuralBag() != nullptr; }

bool TableIndexes::witnessStands(DbfTable&) {
  const std::vector<CdxBag*> bags = standingBags();
  // Found on under the index lock, it was synced by whoever set it under that lock.
  for (CdxBag* bag : bags)
    if (!bag->standingWitnessOn()) {
      bag->setStandingWitness(true);
      standingSetHere_ = true;
    }
  return !bags.empty();
}

std::vector<CdxBag*> TableIndexes::standingBags() const {
  std::vector<CdxBag*> out;
  if (structural_) {
    if (!structural_->readOnly()) out.push_back(structural_);
    return out;
  }
  for (const auto& b : bags_)
    if (!b->readOnly()) out.push_back(b.get());
  return out;
}

bool TableIndexes::leftByAnotherBoot(CdxBag& ownFileBag) {
  if (structural_) return false;
  const CdxBag::StandingWitness standing = ownFileBag.standingWitness();
  if (!standing.on) return false;
  if (table_.onLocalDisk() && standing.boot == machineBoot()) return false;
  const std::optional<bool> kept = table_.openedElsewhere();
  return !kept || !*kept;
}

bool TableIndexes::standingWitnessOn(DbfTable&) {
  const CdxBag* bag = structuralBag();
  return bag && bag->standingWitnessOn();
}

void TableIndexes::afterWrite(DbfTable& table, bool appended) {
  if (!keys_.anyTags()) return;
  if (table.shared()) refreshBags();
  moveEntries(table.recno(), appended);
  if (table.shared())
    for (auto& b : bags_) b->flush();
}

void TableIndexes::afterRestructure(DbfTable&) { keys_.rebuildAll(); }

bool TableIndexes::toleratesInterruptedWrite(DbfTable&) {
  const CdxBag* bag = structuralBag();
  return bag ? !bag->writeWitnessed() : bags_.empty();
}

void TableIndexes::writeInProgress(DbfTable&, bool on) { setStructuralWitness(on); }

// --- the key steps of a write ---

void TableIndexes::noteOldEntries() {
  for (auto& t : keys_.tags()) {
    t.oldIncluded = keys_.included(t);
    if (t.oldIncluded) t.oldKey = keys_.makeKey(t);
    t.oldKnown = true;
  }
}

bool TableIndexes::entriesChange() {
  for (auto& t : keys_.tags()) {
    const bool in = keys_.included(t);
    if (in != t.oldIncluded || (in && keys_.makeKey(t) != t.oldKey)) return true;
  }
  return false;
}

void TableIndexes::moveEntries(uint32_t recno, bool appended) {
  if (table_.shared()) keys_.followTagLists();
  for (auto& t : keys_.tags()) {
    bool in = keys_.included(t);
    std::string key = in ? keys_.makeKey(t) : std::string();
    if (appended) {
      if (in) t.tag->insert(key, recno);
      continue;
    }
    if (!t.oldKnown) {
      // Made by another process after this change began, from the record as it was on the disk.
      removeRecord(t, recno);
      if (in) t.tag->insert(key, recno);
      continue;
    }
    bool same = in && t.oldIncluded && key == t.oldKey;
    if (same) continue;
    if (t.oldIncluded) t.tag->remove(t.oldKey, recno);
    if (in) t.tag->insert(key, recno);
  }
  keys_.entriesMoved();
}

void TableIndexes::removeRecord(OpenTag& t, uint32_t recno) {
  auto c = t.tag->cursor();
  for (bool ok = c->first(); ok && c->valid(); ok = c->next())
    if (c->recno() == recno) {
      t.tag->remove(std::string(c->key()), recno);
      return;
    }
}

// --- the lock-free read ---

TableIndexes::IndexRead::IndexRead(TableIndexes& indexes) : indexes_(indexes) {
  DbfTable& table = indexes_.table_;
  auto& bags = indexes_.bags_;
  if (!table.shared()) return;
  table.flush();
  deferred_ = table.onLocalDisk() && !bags.empty() &&
              std::all_of(bags.begin(), bags.end(), [](auto& bag) {
                return !bag->pager().file().onNetwork() && !bag->pager().dirty() && bag->pager().wholeFileCached();
              }) &&
              !table.writeMarkSeen();
  if (!deferred_) {
    lock();
    return;
  }
  for (auto& bag : bags) previous_.push_back(bag->pager().beforeLoad([this] { lock(); }));
}

TableIndexes::IndexRead::~IndexRead() {
  auto& bags = indexes_.bags_;
  for (size_t i = 0; i < previous_.size() && i < bags.size(); ++i) bags[i]->pager().beforeLoad(std::move(previous_[i]));
  if (!locked_) return;
  if (--indexes_.indexReadDepth_ == 0 && indexes_.indexWriteDepth_ == 0) indexes_.unlockBags();
  // The header lock (header_) goes after them, with the member.
}

void TableIndexes::IndexRead::lock() {
  if (locked_) return;
  DbfTable& table = indexes_.table_;
  // A lock not granted within about two seconds: the table is busy, and nothing is read without it.
  header_ = table.locks().holdHeaderForReading();
  if (!header_.held())
    throw Error(ErrorKind::Lock, "Lock failure: the table is busy (its header lock is held elsewhere)", "index read",
                table.path(), 0, true);
  if (indexes_.indexReadDepth_++ == 0 && indexes_.indexWriteDepth_ == 0 && !indexes_.lockBags(false)) {
    --indexes_.indexReadDepth_;
    header_.release();
    throw Error(ErrorKind::Lock, "Lock failure: the table is busy (an index is being changed elsewhere)",
                "index read", table.path(), 0, true);
  }
  locked_ = true;
}

bool TableIndexes::IndexRead::stillCurrent() const {
  if (!lockFree()) return true;
  std::atomic_thread_fence(std::memory_order_acquire);
  if (indexes_.table_.writeMarkSeen()) return false;
  return std::none_of(indexes_.bags_.begin(), indexes_.bags_.end(),
                      [](auto& bag) { return bag->pager().changedOnDisk(); });
}

void TableIndexes::IndexRead::lockAfterAll() {
  lock();
  indexes_.keys_.freshBags();
}

}  // namespace rt::db
