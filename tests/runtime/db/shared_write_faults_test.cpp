// Shared writes (an append with a memo, a change of a key and a memo) failed at each call that
// changes the disk or takes a lock, in turn: the write goes through or is refused, the table and
// its indexes agree, and no lock of the write stays held but the record lock its caller took.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/fault_points.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::TempDir;

class SharedWriteFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    context().settings.deleted = false;
  }
  void TearDown() override {
    File::setFault({});
    workAreas().closeAll();
  }
  static void makeTable(const std::string& path) {
    DbfTable::create(path, {{"ID", 'C', 6, 0}, {"KEY", 'C', 8, 0}, {"UW", 'M', 10, 0}});
    WorkArea& w = workAreas().use(path, {});
    for (int i = 1; i <= 5; ++i) {
      w.append();
      w.put(0, Value::text("r0000" + std::to_string(i)));
      w.put(1, Value::text("k" + std::to_string(i)));
      w.put(2, Value::text("r0000" + std::to_string(i) + "/notatka"));
    }
    testing::addKeyIdOddTags(w);
    workAreas().closeAll();
  }
};

// The lock bytes of the table's files (header, records 1 to 6, index, memo) that another opening
// cannot take now, but record `keptRecord`'s: "" when it takes them all.
std::string locksHeldIn(const std::string& dir, uint32_t keptRecord) {
  struct Byte {
    const char* file;
    uint64_t off;
  };
  std::vector<Byte> bytes{{"t.dbf", 0x7FFFFFFE}, {"t.cdx", 0x7FFFFFFE}, {"t.fpt", 0}};
  for (uint32_t r = 1; r <= 6; ++r)
    if (r != keptRecord) bytes.push_back({"t.dbf", 0x7FFFFFFEull - r});
  std::string held;
  for (const Byte& b : bytes) {
    File f = File::open(dir + "/" + b.file);
    if (f.lockRange(b.off, 1)) f.unlockRange(b.off, 1);
    else held += std::string(b.file) + "@" + std::to_string(b.off) + " ";
  }
  return held;
}

TEST_F(SharedWriteFaults, EachCallFailingInTurnLeavesTheTableWholeAndNoLockOfTheWriteHeld) {
  struct Case {
    const char* what;
    std::function<void(WorkArea&)> write;
    uint32_t keptRecord;  // the record lock the caller holds after it
  };
  const Case cases[] = {
      {"append with a memo",
       [](WorkArea& w) {
         if (w.append({{0, Value::text("r00006")}, {1, Value::text("k6")}, {2, Value::text("r00006/nowa")}}))
           w.unlockAll();
       },
       0},
      {"key and memo changed",
       [](WorkArea& w) {
         w.goTo(2);
         if (!w.lockCurrent()) return;  // refused: nothing written
         w.put(1, Value::text("k9"));
         w.put(2, Value::text("r00002/zmieniona"));
         w.commit();
       },
       2},
  };
  for (const Case& c : cases) {
    size_t total = 0;
    {
      TempDir dir;
      makeTable(dir.file("t.dbf"));
      WorkArea& w = workAreas().use(dir.file("t.dbf"), testing::sharedUse());
      testing::SeamProbe probe;
      c.write(w);
      total = probe.points().size();
      workAreas().closeAll();
    }
    ASSERT_GE(total, 3u) << c.what;
    for (size_t k = 1; k <= total; ++k) {
      TempDir dir;
      const std::string path = dir.file("t.dbf");
      makeTable(path);
      WorkArea& w = workAreas().use(path, testing::sharedUse());
      std::optional<std::string> failed, error;
      {
        testing::SeamProbe probe(testing::anyPoint, int(k));
        try {
          c.write(w);
        } catch (const Error& e) {
          error = e.what();
        }
        failed = probe.failed();
      }
      SCOPED_TRACE(std::string(c.what) + ", point " + std::to_string(k) + " of " + std::to_string(total) + ": " +
                   failed.value_or("(not reached)") + " -> " + error.value_or("done"));
      EXPECT_EQ(locksHeldIn(dir.path(), c.keptRecord), "");
      // A change refused for an interrupted write stays in the buffer, tried again at the unlock and
      // at the close, and then dropped.
      try {
        w.unlockAll();
      } catch (const Error&) {
      }
      try {
        workAreas().closeAll();
      } catch (const Error&) {
      }
      WorkArea& check = workAreas().use(path, {});
      if (check.indexesStale()) check.reindex();
      EXPECT_EQ(testing::compareOrdersWithScan(check), "");
      for (uint32_t r = 1; r <= check.table().recCount(); ++r) {
        check.goTo(r);
        const std::string id = check.get(0).str(), memo = check.get(2).str();
        EXPECT_EQ(memo.substr(0, id.size() + 1), id + "/") << "record " << r;
      }
      workAreas().closeAll();
    }
  }
}

}  // namespace
}  // namespace rt::db
