// rt::db::WorkArea: navigation over one open table as the runtime sees it: position
// (BOF/EOF/FOUND), the controlling order with its scopes, the filter, records marked deleted
// hidden when SET DELETED is on, relations to child areas, record and file locks, LOCATE and
// DBEVAL, and the list of orders it navigates (their tags and keys). The index side of the
// table's writes (the bags, their locks and witnesses) is its TableIndexes (table_indexes.h).
//
// States:
//   positioned    -- on a record (1..recCount) that passed the visibility test when reached;
//   at EOF        -- on the phantom record recCount + 1 (blank fields), eof() true;
//   BOF           -- a skip backwards ran off the first visible record: back on that record
//                    with bof() true.
// Every move ends in settle(): relations reposition their children. Skipping is written once
// here: single raw steps (natural order or the controlling order's cursor, kept within the
// scope) each followed by the visibility test (deleted mark, filter).
//
// Orders are numbered 1.. across the open bags in the order they were added, tags within a bag
// in their stored order; 0 is the natural (record number) order. Index keys are computed by the
// tag's key expression evaluated with this area selected (simple field keys are cut straight from
// the record bytes), and maintained through the table's record listener, the area's
// TableIndexes, which asks the area for them (TagKeys): old keys before the first change of a
// record, new keys after it reached the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/expr.h"
#include "runtime/core/value.h"
#include "runtime/db/cdx_bag.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/open_tag.h"
#include "runtime/db/order.h"
#include "runtime/db/table_indexes.h"

namespace rt::db {

class WorkAreas;

struct CreateTagOptions {
  std::string forText;
  bool unique = false;
  bool descending = false;
  // Called every `every` records while the tag is built (and at the end) with the count done.
  std::function<void(uint64_t done)> progress;
  uint64_t every = 0;
};

class WorkArea final : private TagKeys {
 public:
  WorkArea(WorkAreas& owner, int number, std::string alias, std::unique_ptr<DbfTable> table);
  ~WorkArea() override;
  // Writes what is pending (see commit), releases locks and closes bags and table; reports errors.
  // In shared use a change the commit cannot write whole is dropped here, never written without
  // its keys; its error is reported. The process's areas close so at its end as well.
  void close();

  int number() const { return number_; }
  const std::string& alias() const { return alias_; }
  DbfTable& table() { return *table_; }

  // --- fields ---
  int fieldIndex(std::string_view name) const { return table_->fieldIndex(name); }
  Value get(size_t field);
  void put(size_t field, const Value& v);

  // --- position ---
  uint32_t recno() const { return table_->recno(); }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  bool deleted() const { return table_->deleted(); }
  // A number past the table (0 among them) goes to the phantom record with BOF and EOF both set.
  void goTo(uint32_t recno);
  void goTop();
  void goBottom();
  void skip(int64_t n = 1);
  // SEEK: key is a value of the order's key type (C: a prefix); last finds the last of equal
  // keys in the walk. A key not there: softSeek stops on the entry after the place the key would
  // have in the walk, with last on the one before it (at EOF when there is none); otherwise at
  // EOF. A place before the scopes' first key stops on their first entry (found when its key
  // starts with the one sought). Hidden records are passed over in the walk's direction (with
  // last backwards). BOF is false after it.
  bool seek(const Value& key, bool softSeek, bool last = false);
  // LOCATE: from the first record (or the current one with `rest`), the first visible record for
  // which `cond` is true; `whileCond` stops the scan; `next` limits the records looked at.
  bool locate(const Value& cond, const Value& whileCond = {}, int64_t next = -1, bool rest = false);
  bool continueLocate();
  // DBEVAL: runs `block` for each visible record (condition, while, next, record, rest as
  // LOCATE); returns how many.
  uint64_t eval(const Value& block, const Value& forCond, const Value& whileCond, int64_t next,
                int64_t record, bool rest);

  // --- records ---
  bool append(bool releaseLocks = true);
  // Appends a record holding the given fields (field number, value) in one write of the record.
  bool append(const std::vector<std::pair<size_t, Value>>& values, bool releaseLocks = true);
  void deleteRecord();
  void recall();
  // Writes the pending change. One whose commit was refused (an index lock not granted within its
  // wait, a record write that failed) stays in the record buffer with nothing of it written: the
  // next commit, move or unlock writes it whole (record, then keys, under their locks) or is
  // refused again; discardChanges() forgets it; close() tries once more and then drops it. A write
  // that failed after its record reached the file leaves the table's mark and the index's witness
  // on (the index flagged until rebuilt) and its unpublished index pages dropped.
  void commit();
  // Forgets the record's changes that a failed write left in the buffer.
  void discardChanges() { table_->discardChanges(); }
  void pack();
  void zap();

  // --- locks ---
  bool lockCurrent();                 // plain form: replaces the area's record locks
  bool lockRecord(uint32_t recno);    // adds to the area's list
  bool lockFile();
  void unlockRecord(uint32_t recno);  // 0: all records
  void unlockAll();
  std::vector<uint32_t> lockedRecords() const { return table_->lockedRecords(); }

  // --- orders ---
  int orderCount() const { return int(tags_.size()); }
  int order() const { return order_; }
  void setOrder(int n);  // 0 natural; out of range: rt::Error Argument
  int orderByName(std::string_view tagName) const;  // 0 when absent
  const TagInfo* orderInfo(int n) const;            // nullptr when out of range
  std::string orderBag(int n) const;
  void addBag(const std::string& path);             // ORDLISTADD; first order becomes controlling when none
  void clearBags(bool keepStructural = true);       // ORDLISTCLEAR
  // ORDCREATE: a tag in the bag at path (created when missing; empty path: the structural bag).
  void createTag(const std::string& bagPath, const std::string& tagName, const std::string& keyText,
                 const CreateTagOptions& options = {});
  bool destroyTag(std::string_view tagName);
  void reindex();
  // At opening, a table whose last records were lost (DbfTable::recordsMissing): the structural
  // index flagged for its rebuild, durably, then the header's count mended, and the user told.
  void mendMissingRecords();
  // Shared use, before a run of writes that move index entries (the register): the structural
  // index's standing witness set and synced now, so that those writes sync only at their
  // commits. Best effort: when it cannot be set now, the first such write sets it.
  void readyForIndexWrites() noexcept { indexes_.readyForIndexWrites(); }
  uint64_t keysIncluded() const { return keysIncluded_; }

  // --- scopes (of the controlling order) ---
  // which: 0 top, 1 bottom. A NIL value clears it; a block is evaluated each time it is used.
  // They belong to the area and stay when the order changes; one whose value is not of the
  // controlling order's key type counts as none. ORDCREATE (createTag) clears them.
  void setScope(int which, const Value& v);
  Value scope(int which) const { return scope_[which]; }
  // Keys of the controlling order within its scopes (with SET DELETED on, only those of records
  // not marked deleted); the record count when natural.
  uint64_t keyCount();

  // --- filter ---
  void setFilter(const Value& block, const std::string& text);
  void clearFilter();
  const std::string& filterText() const { return filterText_; }

  // --- relations ---
  void addRelation(WorkArea& child, const Value& keyBlock, const std::string& text);
  void clearRelations();
  std::string relationText(int n) const;  // 1-based; "" when none
  int relationTarget(int n) const;        // child area number, 0 when none

  // Key of the current record for order n (for tests and the key functions).
  std::string currentKey(int n);
  bool indexesStale() const { return indexes_.stale(); }
  // A fresh cursor over order n (1-based), for checks that walk a whole tag.
  std::unique_ptr<OrderCursor> orderCursor(int n) { return tags_.at(size_t(n - 1)).tag->cursor(); }
  // Runs when a step through an order taken without the index locks has read its record, before
  // the step is checked against writes begun meanwhile (none: nothing runs); tests put another
  // process's write there. Gives back the hook it replaces.
  std::function<void()> afterLockFreeStep(std::function<void()> hook) {
    std::swap(afterLockFreeStep_, hook);
    return hook;
  }
  // Runs inside reindex() between the rebuild of the indexes and taking the marks off, as if the
  // process were stopped there; tests put another process's write there. Gives back the hook it
  // replaces.
  std::function<void()> afterRebuild(std::function<void()> hook) {
    std::swap(afterRebuild_, hook);
    return hook;
  }

 private:
  struct Relation {
    WorkArea* child;
    Value block;
    std::string text;
  };
  template <class F>
  auto selected(F&& body) -> decltype(body());
  // TagKeys: what the index side of a write asks of the tags.
  bool anyTags() const override { return !tags_.empty(); }
  std::vector<OpenTag>& tags() override { return tags_; }
  std::string makeKey(OpenTag& t) override;
  bool included(OpenTag& t) override;
  // After a refresh: follows a tag list another process changed. A controlling tag that went is
  // reported by the next index read (rt::Error "Order not found").
  void followTagLists() override;
  void entriesMoved() override { cursorSynced_ = false; }
  void rebuildAll() override;
  // Every bag's tags built again from the records, each bag under its write lock (BagChange); for
  // a REINDEX (`rebuild`) the structural bag first, its witness noted under that lock.
  void rebuildBags(TableIndexes::Rebuild* rebuild);
  // Before an index read: the bags refreshed, and the order list following their tag lists.
  void freshBags() override;
  // A condition block evaluated with this area selected: only a logical .T. holds.
  bool holds(const Value& condition);
  // The tag of the controlling order; only while order_ > 0.
  OpenTag& controllingTag() { return tags_[size_t(order_ - 1)]; }
  const OpenTag& controllingTag() const { return tags_[size_t(order_ - 1)]; }
  bool visible();
  void settle();
  void atEof();
  // One step of the walk from the current record; false when it left the entries or the scope.
  bool stepRaw(bool forward);
  // The step from where the cursor stands: on the record's entry (`held`) or, when the order
  // lacks the record, on the entry after the place the record's key and number would have (past
  // the last: invalid). `fromKey` is that entry's or that place's key. Forward from before the
  // scopes' first key, the walk enters the scopes at their first entry.
  bool stepFrom(bool held, std::string_view fromKey, bool forward);
  bool landCursor(bool ok);
  bool positionFirst(bool forward);
  // The cursor on the first (top) or last entry of the walk within the scopes, or where the walk
  // would have it had the scopes any entry.
  void placeAtScopeEnd(bool top);
  // The first visible record from the top or the bottom; false (at the phantom, BOF and EOF)
  // when there is none.
  bool firstVisible(bool top);
  // The cursor brought to the current record (see stepFrom): cursorHeld_ tells whether the
  // order holds it, placeKey_ is its key when not.
  void syncCursor();
  // Where a key stands against the scopes in the walk's direction: -1 before the first key they
  // let in, 1 after the last, 0 within.
  int scopeSide(std::string_view key);
  bool keyInScope(std::string_view key) { return scopeSide(key) == 0; }
  // A scope's key in the controlling order; empty when there is no scope, or when its value is
  // not of the order's key type (a character scope left on while a numeric order controls),
  // which counts as none.
  std::string scopeKey(int which);
  std::string encodeValue(const Value& v, const TagInfo& info, bool prefix) const;
  OpenTag makeOpenTag(CdxBag* bag, CdxTag* tag);
  // A tag being built from `info` into `bag` (its tag not made yet): its key recipe and FOR
  // condition, for its keys to be gathered.
  OpenTag tagInTheMaking(CdxBag* bag, const TagInfo& info);
  KeyRecipe recipeFor(const std::string& keyText);
  void loadBag(std::unique_ptr<CdxBag> bag, bool structural);
  // The order list made again from the bags' tag lists; the controlling order and the old state
  // of a pending change follow their tags by name. False when the controlling tag is gone (the
  // area is then in natural order).
  bool rebuildTagList();
  uint64_t tagListsVersion() const;
  // PACK or ZAP: the new table put in place by `replace`, the indexes flagged when it failed with
  // the table's mark kept.
  void restructure(void (DbfTable::*replace)());
  void fillBatch(OpenTag& t, KeyBatch& batch, const std::function<void(uint64_t)>& progress, uint64_t every);
  KeyType probeType(const std::string& keyText, int& len);
  // The key type of a tag read from a bag. A key or FOR expression naming a field the table lacks,
  // or a key whose type, or whose fixed length (plain fields, numbers, dates, logicals), disagrees
  // with the tag's stored key length, is an index of another table: rt::Error(Corrupt) naming the
  // bag. A character expression's key may have any length: it is padded or cut to the stored one.
  KeyType storedTagType(const TagInfo& info, const std::string& bagPath);
  bool walkForward() const;
  void refreshShared();
  // The index read of one use of the controlling order (TableIndexes::IndexRead), begun with the
  // stale flag checked and the bags looked at again (freshBags). A local of the function that
  // reads: its locks, once taken, hold until that reading ends.
  class OrderRead;

  WorkAreas& owner_;
  int number_;
  std::string alias_;
  std::unique_ptr<DbfTable> table_;
  TableIndexes indexes_;  // the table's record listener
  std::vector<OpenTag> tags_;
  int order_ = 0;
  std::unique_ptr<OrderCursor> cursor_;
  bool cursorSynced_ = false;
  bool cursorHeld_ = false;
  std::string placeKey_;
  bool eof_ = false, bof_ = false, found_ = false;
  Value scope_[2];
  Value filter_;
  std::string filterText_;
  std::vector<Relation> relations_;
  Value locateCond_, locateWhile_;
  uint64_t tagListsSeen_ = 0;
  // A controlling tag removed by another process, not reported yet, and its bag.
  std::string lostOrder_, lostOrderBag_;
  uint64_t keysIncluded_ = 0;
  std::function<void()> afterLockFreeStep_;
  std::function<void()> afterRebuild_;
};

// The structural bag of a table: its name with the extension .cdx (in the case of the table's).
std::string structuralBagPath(const std::string& tablePath);

}  // namespace rt::db
