// Test helper: a table of the fields ID, KEY and a memo UW, with a structural tag on KEY, and the
// change the commit and sync tests make to its second record.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "runtime/core/value.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/work_areas.h"

namespace rt::db::testing {

// The table with one record a given ID (key "k" + ID), closed again.
inline void makeKeyedMemoTable(const std::string& path, std::initializer_list<const char*> ids) {
  DbfTable::create(path, {{"ID", 'C', 6, 0}, {"KEY", 'C', 8, 0}, {"UW", 'M', 10, 0}});
  WorkArea& w = workAreas().use(path, {});
  for (const char* id : ids) {
    w.append();
    w.put(0, Value::text(id));
    w.put(1, Value::text(std::string("k") + id));
  }
  w.createTag("", "KEY", "key");
  workAreas().closeAll();
}

// Record 2 takes a new key and a memo (under its record lock in shared use), not yet committed.
inline void changeSecondRecord(WorkArea& w, const std::string& key = "nowy") {
  w.goTo(2);
  if (w.table().shared()) {
    ASSERT_TRUE(w.lockCurrent());
  }
  w.put(1, Value::text(key));
  w.put(2, Value::text("notatka"));
}

}  // namespace rt::db::testing
