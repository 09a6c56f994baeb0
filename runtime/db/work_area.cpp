// WorkArea: position, skipping (written once), seeks, scopes, filter, relations, locks; the index
// reads of navigation go through the area's TableIndexes.
#include "runtime/db/work_area.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/db/cdx_keys.h"
#include "runtime/db/record_lock.h"
#include "runtime/db/work_areas.h"

namespace rt::db {

template <class F>
auto WorkArea::selected(F&& body) -> decltype(body()) {
  return owner_.withSelected(number_, std::forward<F>(body));
}

class WorkArea::OrderRead : public TableIndexes::IndexRead {
 public:
  explicit OrderRead(WorkArea& area) : IndexRead(area.indexes_) {
    area.indexes_.checkStale();
    area.freshBags();
  }
};

WorkArea::WorkArea(WorkAreas& owner, int number, std::string alias, std::unique_ptr<DbfTable> table)
    : owner_(owner),
      number_(number),
      alias_(std::move(alias)),
      table_(std::move(table)),
      indexes_(*table_, *this) {
  table_->setListener(&indexes_);
  eof_ = table_->atPhantom();
  bof_ = table_->recCount() == 0;
}

WorkArea::~WorkArea() {
  try {
    close();
  } catch (...) {
    // Reported by an explicit close(); a destructor must not throw.
  }
}

void WorkArea::close() {
  if (!table_) return;
  cursor_.reset();
  std::exception_ptr first;
  try {
    commit();
  } catch (...) {
    first = std::current_exception();
    // In shared use a change the commit could not write whole (its index lock refused, say) is
    // dropped: once the listener is gone below, the table would write the record without its keys.
    // In exclusive use the record is on the disk already and its keys may not be: the mark stays.
    if (table_->shared()) table_->discardChanges();
    else table_->keepMarkOfAFailedWrite();
  }
  tags_.clear();
  try {
    indexes_.close();  // the standing witness taken off first
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  try {
    table_->setListener(nullptr);
    table_->close();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  table_.reset();
  if (first) std::rethrow_exception(first);
}

// --- fields ---

Value WorkArea::get(size_t field) {
  if (field >= table_->fieldCount())
    throw Error(ErrorKind::Argument, "Argument error", "FIELDGET", table_->path());
  return table_->get(field);
}

void WorkArea::put(size_t field, const Value& v) {
  if (field >= table_->fieldCount())
    throw Error(ErrorKind::Argument, "Argument error", "FIELDPUT", table_->path());
  table_->put(field, v);
}

// --- visibility and settling ---

bool WorkArea::holds(const Value& condition) {
  Value r = selected([&] { return evalBlock(condition); });
  return r.isLogical() && r.logical();
}

bool WorkArea::visible() {
  if (context().settings.deleted && table_->deleted()) return false;
  return filter_.isNil() || holds(filter_);
}

void WorkArea::settle() {
  for (auto& rel : relations_) {
    Value key = selected([&] { return evalBlock(rel.block); });
    WorkArea& child = *rel.child;
    if (child.order_ > 0) {
      child.seek(key, false);
    } else if (key.isNum()) {
      child.goTo(uint32_t(std::max(0.0, key.num())));
    } else {
      child.atEof();
      child.settle();
    }
  }
}

void WorkArea::atEof() {
  table_->goTo(table_->recCount() + 1);
  eof_ = true;
  cursorSynced_ = false;
}

bool WorkArea::walkForward() const {
  return !(order_ > 0 && controllingTag().tag->info().descending);
}

// --- raw steps ---

static bool ofKeyType(const Value& v, KeyType type) {
  switch (type) {
    case KeyType::Char: return v.isChar();
    case KeyType::Num: return v.isNum();
    case KeyType::Date: return v.isDate();
    case KeyType::Logical: return v.isLogical();
  }
  return false;
}

std::string WorkArea::scopeKey(int which) {
  const Value& s = scope_[which];
  if (s.isNil() || order_ == 0) return {};
  Value v = s.isBlock() ? selected([&] { return evalBlock(s); }) : s;
  const TagInfo& info = controllingTag().tag->info();
  if (!ofKeyType(v, info.type)) return {};
  return encodeValue(v, info, true);
}

int WorkArea::scopeSide(std::string_view key) {
  // Every step of a walk asks twice; without scopes (most walks) that is all it costs.
  if (order_ == 0 || (scope_[0].isNil() && scope_[1].isNil())) return 0;
  const bool desc = !walkForward();
  const std::string lo = scopeKey(desc ? 1 : 0), hi = scopeKey(desc ? 0 : 1);
  const bool below = !lo.empty() && key.substr(0, lo.size()).compare(lo) < 0;
  const bool above = !hi.empty() && key.substr(0, hi.size()).compare(hi) > 0;
  // Scopes that let nothing in (the top past the bottom) have every key after them.
  if (desc ? below : above) return 1;
  if (desc ? above : below) return -1;
  return 0;
}

void WorkArea::syncCursor() {
  if (cursorSynced_ && cursor_) return;
  OpenTag& t = controllingTag();
  if (!cursor_) cursor_ = t.tag->cursor();
  cursorHeld_ = false;
  placeKey_.clear();
  if (eof_) {
    cursor_->last();
    cursor_->next();  // past the end
  } else {
    const uint32_t recno = table_->recno();
    // The entry the cursor stood on, when it was this record's: a walk that wrote the record
    // comes back here, and must not find the record under that key as well as under its own.
    std::optional<std::string> stoodOn;
    if (cursor_->valid() && cursor_->recno() == recno) stoodOn.emplace(cursor_->key());
    std::string key = makeKey(t);
    if (!cursor_->seekEntry(key, recno)) {
      // The order lacks the record (its FOR condition, or a key the tag misses): the cursor is
      // on the entry after the place the record would have.
      placeKey_ = std::move(key);
    } else if (stoodOn && cursor_->key() != *stoodOn) {
      // The record's key changed (its old entry is gone) or the tag lists it twice: once under a
      // key it no longer has. A walk would be led back to that entry after every write of the
      // record, round for ever.
      if (cursor_->seekEntry(*stoodOn, recno))
        throw Error(ErrorKind::Corrupt,
                    "Corruption detected: the index holds record " + std::to_string(recno) +
                        " under a key it does not have; rebuild it with DBREINDEX",
                    "index", t.bag->path());
      cursor_->seekEntry(key, recno);
    }
    cursorHeld_ = placeKey_.empty();
  }
  cursorSynced_ = true;
}

// Moves the table onto the record the cursor stands on; an entry past the table is damage.
static void followCursor(DbfTable& table, OrderCursor& c, const std::string& bag) {
  uint32_t r = c.recno();
  if (r == 0 || r > table.recCount()) {
    table.refresh();
    if (r == 0 || r > table.recCount())
      throw Error(ErrorKind::Corrupt,
                  "Corruption detected: the index holds record " + std::to_string(r) + " of a table with " +
                      std::to_string(table.recCount()) + " records; rebuild it with DBREINDEX",
                  "index", bag);
  }
  table.goTo(r);
}

// The end of a cursor move: false when it left the entries or the scope; otherwise the table on
// the entry's record, its bytes read.
bool WorkArea::landCursor(bool ok) {
  if (!ok || !cursor_->valid() || !keyInScope(cursor_->key())) {
    cursorSynced_ = false;
    return false;
  }
  followCursor(*table_, *cursor_, controllingTag().bag->path());
  table_->recordBytes();
  cursorHeld_ = true;
  return true;
}

bool WorkArea::stepFrom(bool held, std::string_view fromKey, bool forward) {
  if (forward && scopeSide(fromKey) < 0) {
    placeAtScopeEnd(true);
    return landCursor(true);
  }
  const bool ascendingStep = forward == walkForward();
  if (held) return landCursor(ascendingStep ? cursor_->next() : cursor_->prev());
  // From the place of a record the order lacks the cursor stands on the entry above it already;
  // below it is the one before that (the last, when the place is past the end).
  if (ascendingStep) return landCursor(cursor_->valid());
  return landCursor(cursor_->valid() ? cursor_->prev() : cursor_->last());
}

bool WorkArea::stepRaw(bool forward) {
  if (order_ == 0) {
    int64_t n = int64_t(table_->recno()) + (forward ? 1 : -1);
    if (n < 1) return false;
    if (n > int64_t(table_->recCount())) {
      table_->refresh();
      if (n > int64_t(table_->recCount())) return false;
    }
    table_->goTo(uint32_t(n));
    return true;
  }
  OrderRead reading(*this);
  syncCursor();
  const bool held = cursorHeld_;
  if (!reading.lockFree())
    return stepFrom(held, held ? cursor_->key() : std::string_view(placeKey_), forward);
  const std::string fromKey(held ? cursor_->key() : std::string_view(placeKey_));
  const uint32_t fromRecno = table_->recno();
  const bool ok = stepFrom(held, fromKey, forward);
  if (afterLockFreeStep_) afterLockFreeStep_();
  if (!ok || reading.stillCurrent()) return ok;
  // Again under the locks, from the entry the step began on or, when that went, from where it
  // would stand.
  reading.lockAfterAll();
  if (!cursor_) cursor_ = controllingTag().tag->cursor();
  cursorSynced_ = true;
  return stepFrom(cursor_->seekEntry(fromKey, fromRecno), fromKey, forward);
}

bool WorkArea::positionFirst(bool top) {
  if (order_ == 0) {
    table_->refresh();
    if (table_->recCount() == 0) return false;
    table_->goTo(top ? 1 : table_->recCount());
    return true;
  }
  OrderRead reading(*this);
  auto position = [&] {
    placeAtScopeEnd(top);
    return landCursor(true);
  };
  return reading.position(position);
}

void WorkArea::placeAtScopeEnd(bool top) {
  if (!cursor_) cursor_ = controllingTag().tag->cursor();
  const bool desc = !walkForward();
  const bool lowEnd = top != desc;
  const std::string lo = scopeKey(desc ? 1 : 0), hi = scopeKey(desc ? 0 : 1);
  if (lowEnd) {
    if (lo.empty()) cursor_->first();
    else cursor_->seek(lo);
  } else if (hi.empty()) {
    cursor_->last();
  } else if (!cursor_->seekLast(hi)) {
    // No key starts with the bound: the last key below it.
    if (cursor_->valid()) cursor_->prev();
    else cursor_->last();
  }
  cursorSynced_ = true;
}

// --- moves ---

void WorkArea::goTo(uint32_t recno) {
  table_->goTo(recno);
  eof_ = table_->atPhantom();
  bof_ = eof_;
  found_ = false;
  cursorSynced_ = false;
  settle();
}

bool WorkArea::firstVisible(bool top) {
  bool ok = positionFirst(top);
  while (ok && !visible()) ok = stepRaw(top);
  if (!ok) {
    atEof();
    bof_ = true;
  }
  return ok;
}

void WorkArea::goTop() {
  found_ = false;
  bof_ = eof_ = false;
  firstVisible(true);
  settle();
}

void WorkArea::goBottom() {
  found_ = false;
  bof_ = eof_ = false;
  firstVisible(false);
  settle();
}

void WorkArea::skip(int64_t n) {
  found_ = false;
  if (n == 0) {
    if (!eof_) {
      table_->flush();
      table_->reload();
    }
    settle();
    return;
  }
  bool forward = n > 0;
  uint64_t steps = uint64_t(forward ? n : -n);
  bof_ = false;
  if (eof_) {
    if (forward) {
      settle();
      return;
    }
    // Backwards from the end: the last visible record is the first step.
    eof_ = false;
    if (!firstVisible(false)) {
      settle();
      return;
    }
    --steps;
  }
  for (uint64_t i = 0; i < steps; ++i) {
    bool ok;
    do ok = stepRaw(forward);
    while (ok && !visible());
    if (!ok) {
      if (forward) {
        atEof();
      } else {
        goTop();
        bof_ = true;
        return;
      }
      break;
    }
  }
  settle();
}

bool WorkArea::seek(const Value& key, bool softSeek, bool last) {
  found_ = false;
  bof_ = eof_ = false;
  if (order_ == 0) {
    atEof();
    settle();
    return false;
  }
  OrderRead reading(*this);
  std::string k;
  auto position = [&] {
    OpenTag& t = controllingTag();
    k = encodeValue(key, t.tag->info(), true);
    if (!cursor_) cursor_ = t.tag->cursor();
    // The walk meets equal keys first at their low end ascending, at their high end descending;
    // `last` turns that round. From the low end a missing key leaves the first entry after it,
    // from the high end the last entry before it.
    if (!walkForward() == last) {
      cursor_->seek(k);
    } else if (!cursor_->seekLast(k)) {
      if (cursor_->valid()) cursor_->prev();
      else cursor_->last();
    }
    cursorSynced_ = true;
    if (!cursor_->valid()) return false;
    const int side = scopeSide(cursor_->key());
    if (side > 0) return false;
    if (side < 0) placeAtScopeEnd(true);
    return landCursor(true);
  };
  bool ok = reading.position(position);
  if (ok && !visible()) {
    // A hidden record: the next visible one in the walk, with `last` the one before it; back past
    // the first, the first.
    do ok = stepRaw(!last);
    while (ok && !visible());
    if (!ok && last) ok = firstVisible(true);
  }
  bof_ = false;
  if (!ok) {
    atEof();
    settle();
    return false;
  }
  std::string_view at = cursor_->key();
  found_ = at.size() >= k.size() && at.compare(0, k.size(), k) == 0;
  if (!found_ && !(softSeek || context().settings.softSeek)) atEof();
  settle();
  return found_;
}

bool WorkArea::locate(const Value& cond, const Value& whileCond, int64_t next, bool rest) {
  locateCond_ = cond;
  locateWhile_ = whileCond;
  if (!rest) goTop();
  int64_t looked = 0;
  while (!eof_) {
    if (next >= 0 && looked++ >= next) break;
    if (!whileCond.isNil() && !holds(whileCond)) break;
    if (holds(cond)) {
      found_ = true;
      return true;
    }
    skip(1);
  }
  found_ = false;
  return false;
}

bool WorkArea::continueLocate() {
  if (locateCond_.isNil()) return false;
  skip(1);
  return locate(locateCond_, locateWhile_, -1, true);
}

uint64_t WorkArea::eval(const Value& block, const Value& forCond, const Value& whileCond, int64_t next,
                        int64_t record, bool rest) {
  auto run = [&]() -> bool {
    if (forCond.isNil() || holds(forCond)) {
      selected([&] { return evalBlock(block); });
      return true;
    }
    return false;
  };
  uint64_t count = 0;
  if (record > 0) {
    goTo(uint32_t(record));
    if (!eof_ && run()) ++count;
    return count;
  }
  if (!rest && whileCond.isNil() && next < 0) goTop();
  int64_t looked = 0;
  while (!eof_) {
    if (next >= 0 && looked++ >= next) break;
    if (!whileCond.isNil() && !holds(whileCond)) break;
    if (run()) ++count;
    skip(1);
  }
  return count;
}

// --- records ---

bool WorkArea::append(bool releaseLocks) { return append({}, releaseLocks); }

bool WorkArea::append(const std::vector<std::pair<size_t, Value>>& values, bool releaseLocks) {
  // A read-only table refuses it as it is; any other with its indexes flagged refuses it here,
  // before anything is written.
  if (!table_->readOnly()) indexes_.beforeAppend();
  if (releaseLocks && table_->shared()) table_->unlockAll();
  // An opening that could not mend a table short of records (its locks held elsewhere) tries again:
  // the table refuses appends until it is mended.
  if (table_->recordsMissing() > 0) mendMissingRecords();
  if (!table_->append(values)) return false;
  eof_ = bof_ = found_ = false;
  cursorSynced_ = false;
  settle();
  return true;
}

void WorkArea::deleteRecord() { table_->setDeleted(true); }
void WorkArea::recall() { table_->setDeleted(false); }

void WorkArea::commit() {
  table_->flush();
  table_->flushData();
  // In shared use the write that changes index pages publishes them under the index locks; none
  // wait for a commit.
  if (!table_->shared()) indexes_.flushWritable();
  // The marks off, with the syncs hard commit asks for, in the protocol's order.
  table_->commitWritten();
}

void WorkArea::pack() { restructure(&DbfTable::pack); }

void WorkArea::zap() { restructure(&DbfTable::zap); }

void WorkArea::restructure(void (DbfTable::*replace)()) {
  indexes_.witnessDurably();
  try {
    (table_.get()->*replace)();
  } catch (...) {
    indexes_.flagIfMarkKept();
    throw;
  }
  goTop();
}

// --- locks ---

// In shared use the bags are re-checked (one read of their change counter) whenever an order is
// used; a write re-checks them under the header lock.
void WorkArea::freshBags() {
  if (!table_->shared()) return;
  if (indexes_.refreshBags()) cursorSynced_ = false;
  followTagLists();
  if (!lostOrder_.empty()) {
    const std::string name = std::exchange(lostOrder_, {});
    throw Error(ErrorKind::Argument, "Order not found: tag " + name + " was removed from the index", "order",
                std::exchange(lostOrderBag_, {}));
  }
}

void WorkArea::refreshShared() {
  if (!table_->shared()) return;
  table_->reload();  // re-reads the record count and, when next needed, the record
  eof_ = table_->atPhantom();
  cursorSynced_ = false;
}

// A record lock goes to the caller only with its record read again: a failure of the read gives
// it back.
bool WorkArea::lockCurrent() {
  table_->unlockAll();
  RecordLock lock(*table_, table_->recno());
  if (!lock.granted()) return false;
  refreshShared();
  lock.keep();
  return true;
}

bool WorkArea::lockRecord(uint32_t recno) {
  RecordLock lock(*table_, recno);
  if (!lock.granted()) return false;
  if (recno == table_->recno()) refreshShared();
  lock.keep();
  return true;
}

bool WorkArea::lockFile() {
  table_->unlockAll();
  if (!table_->lockFile()) return false;
  refreshShared();
  return true;
}

void WorkArea::unlockRecord(uint32_t recno) {
  if (recno == 0) table_->unlockAll();
  else table_->unlockRecord(recno);
}

void WorkArea::unlockAll() { table_->unlockAll(); }

// --- scopes, filter, relations ---

void WorkArea::setScope(int which, const Value& v) {
  if (which < 0 || which > 1) throw Error(ErrorKind::Argument, "Argument error", "ORDSCOPE");
  scope_[which] = v;
  cursorSynced_ = false;
}

uint64_t WorkArea::keyCount() {
  if (order_ == 0) {
    table_->refresh();
    return table_->recCount();
  }
  OrderRead reading(*this);
  bool desc = !walkForward();
  std::string lo = scopeKey(desc ? 1 : 0), hi = scopeKey(desc ? 0 : 1);
  const uint64_t all = controllingTag().tag->countRange(lo, hi);
  if (!context().settings.deleted) return all;
  // Keys of records marked deleted are not shown, so they are not counted either (a progress bar
  // driven by the count ends at 100 %): one pass over the table finds them, one over the keys in
  // the scopes takes them off.
  std::vector<bool> gone;
  table_->scan([&](uint32_t r, const uint8_t* rec) {
    if (rec[0] != '*') return;
    if (gone.size() <= r) gone.resize(size_t(r) + 1 + size_t(r) / 2);
    gone[r] = true;
  });
  if (gone.empty()) return all;
  auto c = controllingTag().tag->cursor();
  uint64_t hidden = 0;
  if (lo.empty()) c->first();
  else c->seek(lo);
  for (; c->valid(); c->next()) {
    if (!hi.empty() && c->key().substr(0, hi.size()).compare(hi) > 0) break;
    const uint32_t r = c->recno();
    if (r < gone.size() && gone[r]) ++hidden;
  }
  return all - std::min(all, hidden);
}

void WorkArea::setFilter(const Value& block, const std::string& text) {
  if (block.isBlock()) {
    filter_ = block;
  } else if (!text.empty()) {
    filter_ = Value::block(compileBlock(text));
  } else {
    filter_ = Value();
  }
  filterText_ = text;
}

void WorkArea::clearFilter() {
  filter_ = Value();
  filterText_.clear();
}

void WorkArea::addRelation(WorkArea& child, const Value& keyBlock, const std::string& text) {
  Value block = keyBlock.isBlock() ? keyBlock : Value::block(compileBlock(text));
  relations_.push_back({&child, block, text});
}

void WorkArea::clearRelations() { relations_.clear(); }

std::string WorkArea::relationText(int n) const {
  return n >= 1 && size_t(n) <= relations_.size() ? relations_[size_t(n - 1)].text : std::string();
}

int WorkArea::relationTarget(int n) const {
  return n >= 1 && size_t(n) <= relations_.size() ? relations_[size_t(n - 1)].child->number() : 0;
}

}  // namespace rt::db
