// A tag rebuilt or made in shared use on a network file system: the keys are gathered from the
// table's count and records, which the workstation's network client revalidates only where a lock
// on the table is granted (a lock on the index file revalidates the index file alone). So the
// table's header lock is granted before the index file's write lock, in the writers' order, and
// another workstation's append since this one's last lock of the table is in the tag.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/context.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/file.h"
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

class NetworkRebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    registerTableFunctions();
    context().settings.deleted = false;
  }
  void TearDown() override {
    File::setFault({});
    File::setTreatAsNetwork(false);
    workAreas().closeAll();
  }
  void makeTable() {
    DbfTable::create(table_, {{"KEY", 'C', 6, 0}});
    WorkArea& w = workAreas().use(table_, {});
    for (int i = 1; i <= 3; ++i) {
      w.append();
      w.put(0, Value::text("k" + std::to_string(100 + i)));
    }
    w.createTag("", "KEY", "key");
    workAreas().closeAll();
  }
  static UseOptions sharedAs(const char* alias) {
    UseOptions o = sharedUse();
    o.alias = alias;
    return o;
  }

  TempDir dir_;
  const std::string table_ = dir_.file("zas.dbf");
};

TEST_F(NetworkRebuild, TheTablesLockIsGrantedBeforeTheIndexLockAndAnotherAppendIsInTheTag) {
  struct Build {
    const char* name;
    std::function<void(WorkArea&)> run;
  };
  const Build builds[] = {
      {"REINDEX", [](WorkArea& w) { w.reindex(); }},
      {"INDEX ON", [](WorkArea& w) { w.createTag("", "KEY2", "key"); }},
  };
  for (const Build& build : builds) {
    SCOPED_TRACE(build.name);
    makeTable();
    File::setTreatAsNetwork(true);
    WorkArea& mine = workAreas().use(table_, sharedAs("MINE"));
    WorkArea& other = workAreas().use(table_, sharedAs("OTHER"));
    ASSERT_TRUE(other.append());
    other.put(0, Value::text("k999"));
    other.commit();
    other.unlockAll();
    workAreas().close(other.number());  // a tag is made only where no other opening has the table

    // The locks the build asks for, in their order: the table's header lock must come before
    // the first index lock (the one whose grant precedes the gathering of the keys).
    std::vector<File::LockKind> locks;
    File::setFault([&](const File::Point& p) {
      if (p.call == File::Call::Lock && (p.lock == File::LockKind::Header || p.lock == File::LockKind::Index))
        locks.push_back(p.lock);
      return 0;
    });
    workAreas().select(mine.number());
    build.run(mine);
    File::setFault({});
    ASSERT_FALSE(locks.empty());
    EXPECT_EQ(locks.front(), File::LockKind::Header);

    workAreas().closeAll();
    File::setTreatAsNetwork(false);
    EXPECT_EQ(compareOrdersWithScan(workAreas().use(table_, {})), "");
    workAreas().closeAll();
    File::remove(table_);
    File::remove(dir_.file("zas.cdx"));
  }
}

}  // namespace
}  // namespace rt::db
