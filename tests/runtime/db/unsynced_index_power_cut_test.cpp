// Key changes and appends made with hard commit off (as a long run makes them), then a power cut at
// any moment, as the power-cut model of the tests builds the disks it may leave. No commit waits
// for the disk, so the table may keep a record whose keys the index lost, or the index keys of a
// record the table lost. The next opening then reads an index that agrees with its table, or
// knows it does not (the index flagged, or the table's mark of an interrupted write seen) and
// rebuilds it; never an index that disagrees with nothing said. In exclusive use and in shared use,
// with the table's structural index and with an index file of its own.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "tests/support/power_cut_disk.h"

namespace rt::db {
namespace {

using testing::compareOrdersWithScan;
using testing::sharedUse;
using testing::TempDir;

struct Use {
  const char* name;
  const char* id;  // the name in the test's name
  bool shared;
  const char* bag;  // "": the structural index; else an index file of its own, opened by name
};

void PrintTo(const Use& u, std::ostream* os) { *os << u.name; }

constexpr size_t kId = 0, kKey = 1;

class UnsyncedIndexPowerCut : public ::testing::TestWithParam<Use> {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    context().settings.deleted = false;
  }
  void TearDown() override {
    workAreas().closeAll();
    context().settings.hardCommit = true;
  }

  // The table opened, with its index file opened by name; `flagged` (when given) tells whether
  // the opening refused that file as flagged.
  WorkArea& open(const TempDir& dir, bool* flagged = nullptr) {
    UseOptions use;
    use.shared = GetParam().shared;
    WorkArea& w = workAreas().use(dir.file("t.dbf"), use);
    if (!*GetParam().bag) return w;
    try {
      w.addBag(dir.file(GetParam().bag));
    } catch (const Error& e) {
      if (!flagged || e.kind() != ErrorKind::Corrupt) throw;
      *flagged = true;
    }
    return w;
  }

  // 30 records, tags on the key and the ID, on the disk (written with hard commit).
  void makeTable(const TempDir& dir) {
    DbfTable::create(dir.file("t.dbf"), {{"ID", 'C', 6, 0}, {"KEY", 'C', 8, 0}});
    WorkArea& w = workAreas().use(dir.file("t.dbf"), {});
    for (int i = 1; i <= 30; ++i) {
      w.append();
      w.put(kId, Value::text("r" + std::to_string(10000 + i)));
      w.put(kKey, Value::text("k" + std::to_string(i * 37 % 50)));
    }
    const std::string bag = *GetParam().bag ? dir.file(GetParam().bag) : std::string();
    w.createTag(bag, "KEY", "key");
    w.createTag(bag, "ID", "id");
    workAreas().closeAll();
  }

  // New keys for a few records, each committed, and two records appended.
  void writeWithHardCommitOff(const TempDir& dir) {
    context().settings.hardCommit = false;
    WorkArea& w = open(dir);
    const bool shared = GetParam().shared;
    for (uint32_t r : {4u, 9u, 17u, 25u}) {
      w.goTo(r);
      if (shared) {
        ASSERT_TRUE(w.lockCurrent());
      }
      w.put(kKey, Value::text("n" + std::to_string(r * 7 % 40)));
      w.commit();
      if (shared) w.unlockAll();
    }
    for (int i : {31, 32}) {
      ASSERT_TRUE(w.append());
      w.put(kId, Value::text("r" + std::to_string(10000 + i)));
      w.put(kKey, Value::text("a" + std::to_string(i)));
      w.commit();
      if (shared) w.unlockAll();
    }
    workAreas().closeAll();
    context().settings.hardCommit = true;
  }
};

TEST_P(UnsyncedIndexPowerCut, TheNextOpeningReadsAnIndexThatAgreesOrRebuildsIt) {
  TempDir work;
  makeTable(work);
  test_support::PowerCutDisk disk(work.path());
  writeWithHardCommitOff(work);
  disk.stop();
  size_t flagged = 0;
  disk.forEachState([&](const test_support::PowerCutState& state) {
    SCOPED_TRACE(state.what);
    TempDir dir;
    state.writeTo(dir.path());
    bool refused = false;
    WorkArea& w = open(dir, &refused);
    if (refused || w.indexesStale() || w.table().interruptedWrite()) {
      ++flagged;
      w.reindex();
    }
    EXPECT_EQ(compareOrdersWithScan(w), "");
    workAreas().closeAll();
  });
  EXPECT_GT(flagged, 0u) << "no power cut left the index flagged";
}

const Use kUses[] = {
    {"exclusive, structural index", "ExclusiveStructural", false, ""},
    {"shared, structural index", "SharedStructural", true, ""},
    {"exclusive, an index file of its own", "ExclusiveOwnFile", false, "n.cdx"},
    {"shared, an index file of its own", "SharedOwnFile", true, "n.cdx"},
};
INSTANTIATE_TEST_SUITE_P(Uses, UnsyncedIndexPowerCut, ::testing::ValuesIn(kUses),
                         [](const ::testing::TestParamInfo<Use>& info) { return std::string(info.param.id); });

}  // namespace
}  // namespace rt::db
