// A commit that returned is on the disk: DBCOMMIT and the close of a changed table sync the table,
// memo and index files they wrote, so a power cut right after them loses nothing of the change.
// SET HARDCOMMIT OFF leaves it to the system's cache.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "runtime/core/context.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/keyed_memo_table.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "tests/support/power_cut_disk.h"

namespace rt::db {
namespace {

using testing::compareOrdersWithScan;
using testing::changeSecondRecord;
using testing::makeKeyedMemoTable;
using testing::sharedUse;
using testing::TempDir;

struct Commit {
  const char* name;
  bool shared;
  // Changes record 2 (or appends record 3) and commits or closes; the area stays open unless closed.
  std::function<void(WorkArea&)> change;
};

void PrintTo(const Commit& c, std::ostream* os) { *os << c.name; }

void appendThird(WorkArea& w) {
  w.append();
  w.put(0, Value::text("r3"));
  w.put(1, Value::text("nowy"));
  w.put(2, Value::text("notatka"));
}

class HardCommitTest : public ::testing::TestWithParam<Commit> {
 protected:
  void SetUp() override { registerStandardFunctions(); }
  void TearDown() override {
    workAreas().closeAll();
    context().settings.hardCommit = true;
  }

  // The disk a power cut leaves right after the commit returned, every unsynced change lost.
  test_support::PowerCutState cutAfterCommit(const TempDir& dir) {
    makeKeyedMemoTable(dir.file("t.dbf"), {"r1", "r2"});
    test_support::PowerCutDisk disk(dir.path());
    UseOptions use;
    use.shared = GetParam().shared;
    GetParam().change(workAreas().use(dir.file("t.dbf"), use));
    return disk.lostNow();
  }
};

TEST_P(HardCommitTest, ACommitThatReturnedIsOnTheDisk) {
  TempDir dir, cut;
  cutAfterCommit(dir).writeTo(cut.path());
  workAreas().closeAll();
  // The mark's removal may be lost: the index is then flagged, and rebuilt as the program does.
  WorkArea& w = workAreas().use(cut.file("t.dbf"), {});
  if (w.indexesStale()) w.reindex();
  w.setOrder(1);
  EXPECT_EQ(compareOrdersWithScan(w), "");
  ASSERT_TRUE(w.seek(Value::text("nowy"), false));
  EXPECT_EQ(w.get(2).str(), "notatka");
}

TEST_P(HardCommitTest, WithHardCommitOffTheChangeIsLeftToTheSystemsCache) {
  context().settings.hardCommit = false;
  TempDir dir, cut;
  cutAfterCommit(dir).writeTo(cut.path());
  workAreas().closeAll();
  WorkArea& w = workAreas().use(cut.file("t.dbf"), sharedUse());
  if (!w.indexesStale()) w.setOrder(1);
  EXPECT_FALSE(!w.indexesStale() && w.seek(Value::text("nowy"), false));
}

// A shared append made while hard commit is off (a run that puts its syncs off to its end) is
// noted as not synced: the close, with hard commit on again, syncs it, so a power cut after the
// close keeps the record. The table has no index, so no standing witness notes it instead.
TEST(HardCommitOff, ASharedWriteMadeWithHardCommitOffIsSyncedByTheClose) {
  registerStandardFunctions();
  TempDir dir, cut;
  DbfTable::create(dir.file("t.dbf"), {{"ID", 'C', 6, 0}});
  test_support::PowerCutDisk disk(dir.path());
  WorkArea& w = workAreas().use(dir.file("t.dbf"), sharedUse());
  context().settings.hardCommit = false;
  ASSERT_TRUE(w.append({{0, Value::text("r1")}}));  // the record reaches the file whole, in the append
  context().settings.hardCommit = true;
  workAreas().closeAll();
  disk.lostNow().writeTo(cut.path());
  WorkArea& again = workAreas().use(cut.file("t.dbf"), {});
  ASSERT_EQ(again.table().recCount(), 1u);
  again.goTo(1);
  EXPECT_EQ(again.get(0).str(), "r1    ");
  workAreas().closeAll();
}

const Commit kCommits[] = {
    {"shared change, DBCOMMIT", true,
     [](WorkArea& w) {
       changeSecondRecord(w);
       w.commit();
     }},
    {"shared append, DBCOMMIT", true,
     [](WorkArea& w) {
       appendThird(w);
       w.commit();
     }},
    {"shared change, close", true,
     [](WorkArea& w) {
       changeSecondRecord(w);
       workAreas().closeAll();
     }},
    {"exclusive change, DBCOMMIT", false,
     [](WorkArea& w) {
       changeSecondRecord(w);
       w.commit();
     }},
    {"exclusive append, close", false,
     [](WorkArea& w) {
       appendThird(w);
       workAreas().closeAll();
     }},
};
INSTANTIATE_TEST_SUITE_P(Commits, HardCommitTest, ::testing::ValuesIn(kCommits),
                         [](const ::testing::TestParamInfo<Commit>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace rt::db
