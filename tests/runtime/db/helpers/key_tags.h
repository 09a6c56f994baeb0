// Test helper: tables with the fields ID and KEY and the tags the tests build on them: one on the
// key, one on the ID, and (for the restructure and power-loss tests) a FOR tag that holds only odd
// IDs.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/value.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/work_areas.h"

namespace rt::db::testing {

inline void addKeyIdOddTags(WorkArea& w) {
  w.createTag("", "KEY", "key");
  w.createTag("", "ID", "id");
  CreateTagOptions forClause;
  forClause.forText = "val(right(id,2)) % 2 = 1";
  w.createTag("", "ODD", "key+id", forClause);
}

// Six records (IDs r1..r6, keys k1..k6) with a tag KEY on `keyText` and a tag ID on the ID, in
// the bag `bag` (empty: the structural index), made anew over any table of that name. Leaves no
// area open.
inline void makeSixKeyedRecords(const std::string& table, const std::string& keyText, const std::string& bag = "") {
  DbfTable::create(table, {{"ID", 'C', 6, 0}, {"KEY", 'C', 8, 0}});
  WorkArea& w = workAreas().use(table, {});
  for (int i = 1; i <= 6; ++i) {
    w.append();
    w.put(0, Value::text("r" + std::to_string(i)));
    w.put(1, Value::text("k" + std::to_string(i)));
  }
  w.createTag(bag, "KEY", keyText);
  w.createTag(bag, "ID", "id");
  workAreas().closeAll();
}

// Record `recno` locked and its KEY set to `key`, not yet written (the next commit, move or unlock
// writes it); false, with nothing changed, when its lock is not granted.
inline bool changeKeyUnderLock(WorkArea& w, uint32_t recno, const std::string& key) {
  w.goTo(recno);
  if (!w.lockCurrent()) return false;
  w.put(size_t(w.fieldIndex("KEY")), Value::text(key));
  return true;
}

}  // namespace rt::db::testing
