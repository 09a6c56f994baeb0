// The write protocol's checks of its own rules: steps taken out of order on a shared table with a
// structural index stop the process with the rule they broke; the same change written the
// ordinary way passes every check.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/context.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/work_areas.h"
#include "runtime/db/write_protocol.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::sharedUse;
using testing::TempDir;

class WriteProtocolCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kCheckWriteProtocol) GTEST_SKIP() << "built without the write protocol's checks";
    registerStandardFunctions();
    path_ = dir_.file("osoby.dbf");
    DbfTable::create(path_, {{"NR", 'C', 5, 0}, {"NAZW", 'C', 20, 0}});
    WorkArea& w = workAreas().use(path_, {});
    for (const char* nr : {"00001", "00002", "00003"}) w.append({{0, Value::text(nr)}});
    w.createTag("", "NR", "nr");
    workAreas().closeAll();
  }
  void TearDown() override { workAreas().closeAll(); }

  TempDir dir_;
  std::string path_;
};

TEST_F(WriteProtocolCheckTest, AStepOutOfOrderStopsTheProcessNamingTheRuleItBroke) {
  WorkArea& w = workAreas().use(path_, sharedUse());
  w.goTo(2);
  ASSERT_TRUE(w.lockCurrent());
  w.put(0, Value::text("00009"));  // the record's key changes: the write needs the index locks
  WriteProtocol& p = w.table().writeProtocol();
  struct Case {
    const char* what;
    std::function<void()> steps;
    const char* rule;
  };
  const Case cases[] = {
      {"header lock after the index locks", [&] { p.lockIndexes("test"); p.lockHeader(); },
       "header lock asked for while the index locks are held"},
      {"the key change under the record lock alone", [&] { p.writeRecord(false); },
       "record whose index entries change written under its record lock alone"},
      {"the mark without its guard", [&] { p.mark(); }, "mark set without the lock that guards it"},
      {"the keys without locks or mark", [&] { p.writeKeys(false); },
       "index keys written without the index locks and the mark"},
      {"the header written whole without its lock", [&] { p.writeCounter(false); },
       "header written whole without the header lock"},
      {"an index read's header lock after the index locks",
       [&] { p.lockIndexes("test"); w.table().locks().lockHeaderForReading(); },
       "header lock asked for an index read while the index locks are held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(c.steps(), std::string("write protocol: .*") + c.rule);
  }
  // The change written the ordinary way passes every check.
  w.commit();
  w.setOrder(1);
  EXPECT_TRUE(w.seek(Value::text("00009"), false));
  EXPECT_EQ(w.recno(), 2u);
  EXPECT_FALSE(w.seek(Value::text("00002"), false));
}

}  // namespace
}  // namespace rt::db
