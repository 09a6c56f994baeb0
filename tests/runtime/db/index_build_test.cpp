// Building an index (REINDEX, INDEX ON): the key and FOR expressions are evaluated on the record
// being indexed, wherever the area stood when the build began.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/core/context.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/table_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::compareOrdersWithScan;
using testing::sharedUse;
using testing::TempDir;

class IndexBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    registerTableFunctions();
    context().settings.deleted = false;
    table_ = dir_.file("zas.dbf");
  }
  void TearDown() override { workAreas().closeAll(); }

  // Ten records, of which 2, 5 and 9 are marked deleted, with a tag LIVE on the key FOR !DELETED()
  // and a tag STAN whose key tells where the area stood as each record's key was made.
  void makeTable() {
    DbfTable::create(table_, {{"KEY", 'C', 6, 0}});
    WorkArea& w = workAreas().use(table_, {});
    for (int i = 1; i <= 10; ++i) {
      w.append();
      w.put(0, Value::text("k" + std::to_string(100 + i)));
      if (i == 2 || i == 5 || i == 9) w.deleteRecord();
    }
    w.createTag("", "LIVE", "key", forLive());
    w.createTag("", "STAN", "IIF(EOF() .OR. BOF() .OR. FOUND(), 'Z', 'R') + key");
    workAreas().closeAll();
  }
  static CreateTagOptions forLive() {
    CreateTagOptions o;
    o.forText = "!DELETED()";
    return o;
  }
  static int entries(WorkArea& w, int order) {
    int n = 0;
    auto c = w.orderCursor(order);
    for (bool ok = c->first(); ok && c->valid(); ok = c->next()) ++n;
    return n;
  }

  // Keys of the tag STAN made while EOF(), BOF() or FOUND() held.
  static int keysMadeAway(WorkArea& w, int order) {
    int n = 0;
    auto c = w.orderCursor(order);
    for (bool ok = c->first(); ok && c->valid(); ok = c->next()) n += c->key().front() == 'Z';
    return n;
  }

  TempDir dir_;
  std::string table_;
};

TEST_F(IndexBuildTest, KeysAndConditionsAreTheIndexedRecordsWhereverTheAreaStood) {
  struct Build {
    const char* name;
    bool shared;
    std::function<void(WorkArea&)> run;
  };
  const Build builds[] = {
      {"exclusive REINDEX", false, [](WorkArea& w) { w.reindex(); }},
      {"shared REINDEX", true, [](WorkArea& w) { w.reindex(); }},
      {"INDEX ON", false,
       [](WorkArea& w) {
         w.createTag("", "LIVE", "key", forLive());
         w.createTag("", "STAN", "IIF(EOF() .OR. BOF() .OR. FOUND(), 'Z', 'R') + key");
       }},
  };
  struct Position {
    const char* name;
    std::function<void(WorkArea&)> go;
    bool eof;
  };
  const Position positions[] = {
      {"at EOF after a walk", [](WorkArea& w) { while (!w.eof()) w.skip(1); }, true},
      {"after a failed SEEK", [](WorkArea& w) { EXPECT_FALSE(w.seek(Value::text("zz"), false)); }, true},
      {"after a SEEK that found", [](WorkArea& w) { EXPECT_TRUE(w.seek(Value::text("k103"), false)); }, false},
  };
  for (const Build& build : builds)
    for (const Position& at : positions) {
      SCOPED_TRACE(std::string(build.name) + ", " + at.name);
      makeTable();
      UseOptions how = build.shared ? sharedUse() : UseOptions{};
      WorkArea& w = workAreas().use(table_, how);
      w.setOrder(w.orderByName("LIVE"));
      at.go(w);
      const uint32_t recno = w.recno();
      build.run(w);
      w.setOrder(0);
      w.goTo(recno);
      EXPECT_EQ(w.eof(), at.eof);
      EXPECT_EQ(entries(w, w.orderByName("LIVE")), 7);
      EXPECT_EQ(compareOrdersWithScan(w), "");
      EXPECT_EQ(keysMadeAway(w, w.orderByName("STAN")), 0);
      workAreas().closeAll();
    }
}

}  // namespace
}  // namespace rt::db
