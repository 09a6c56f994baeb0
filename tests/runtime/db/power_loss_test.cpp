// A power loss at any moment of a PACK, ZAP, REINDEX or of ordinary writes: the disk keeps what
// was synced (each file as it was at its last sync, under the names its directory had at its last
// sync). Once a sync of the operation is done, and at its end, the disk may also have written back
// some of one file's later writes and not others (ordinary writes sync nothing: a power loss among
// them is followed by the first model alone). The table then opens with its own index, or with the
// index flagged as stale; never with an index that no longer matches it and nothing said, and never
// flagged when nothing was lost.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/power_loss_disk.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::addKeyIdOddTags;
using testing::compareOrdersWithScan;
using testing::PowerLossDisk;
using testing::sendLine;
using testing::sharedUse;
using testing::TempDir;

// How a table opens after a power loss. A flag is needless when the index, its flags taken off,
// matches the table all the same.
enum class Opening { OwnIndex, FlaggedRightly, FlaggedNeedlessly };

void PrintTo(Opening o, std::ostream* os) {
  *os << (o == Opening::OwnIndex ? "its own index" : o == Opening::FlaggedRightly ? "flagged rightly" : "flagged needlessly");
}

// 40 records with a memo on every 4th, tags on the key, the ID and a FOR tag.
void makeTable(const std::string& path) {
  DbfTable::create(path, {{"ID", 'C', 6, 0}, {"KEY", 'C', 8, 0}, {"UW", 'M', 10, 0}});
  WorkArea& w = workAreas().use(path, {});
  for (int i = 1; i <= 40; ++i) {
    w.append();
    const std::string id = "r" + std::to_string(10000 + i);
    w.put(0, Value::text(id));
    w.put(1, Value::text("k" + std::to_string(i * 37 % 50)));
    if (i % 4 == 0) w.put(2, Value::text(id + "/notatka"));
  }
  addKeyIdOddTags(w);
  workAreas().closeAll();
}

// New keys for records 3, 6, .. 30, every fifth of them marked deleted.
void changeKeys(WorkArea& w) {
  for (uint32_t r = 3; r <= 30; r += 3) {
    w.goTo(r);
    if (w.table().shared()) {
      ASSERT_TRUE(w.lockCurrent());
    }
    w.put(1, Value::text("n" + std::to_string(r * 7 % 40)));
    if (r % 5 == 0) w.deleteRecord();
    if (w.table().shared()) w.unlockAll();
  }
}

using Work = std::function<void(const std::string& path)>;
struct Scenario {
  const char* name;
  const char* id;  // the name in the test's name
  Work work;
  // Ordinary writes after the work: a power loss among them keeps what was synced.
  Work ordinaryAfter = {};
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class PowerLossTest : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    context().settings.deleted = false;
  }
  void TearDown() override {
    File::setWriteFault({});
    workAreas().closeAll();
  }

  // Runs a scenario on a new table in a child whose power goes just before its `lossAt`th write or
  // rename; returns how many writes and renames the run made. With 0 the power stays on, and the
  // disks a power loss during the work could have left besides what was synced go to `variantsDir`.
  static int runWithPowerLoss(const TempDir& dir, const Scenario& scenario, int lossAt,
                              const std::string& variantsDir = {}) {
    const std::string path = dir.file("t.dbf");
    makeTable(path);
    Child child([&](int toParent, int) {
      PowerLossDisk disk(dir.path(), variantsDir);
      int writes = 0;
      File::setWriteFault([&](const std::string& file, uint64_t off, size_t len) {
        disk.beforeWrite(file, off, len);
        if (++writes == lossAt) {
          disk.powerLoss();
          ::raise(SIGKILL);
        }
        return 0;
      });
      scenario.work(path);
      workAreas().closeAll();
      disk.endVariants();
      if (scenario.ordinaryAfter) {
        scenario.ordinaryAfter(path);
        workAreas().closeAll();
      }
      File::setWriteFault({});
      if (lossAt > 0) disk.powerLoss();
      sendLine(toParent, std::to_string(writes));
      return 0;
    });
    const std::string count = child.readLine();
    const int status = child.wait();
    EXPECT_TRUE(lossAt > 0 ? status == -SIGKILL || status == 0 : status == 0) << status;
    return count.empty() ? 0 : std::stoi(count);
  }

  // Opens the table as a program does and checks it: every memo its record's, and every tag
  // equal to a scan unless flagged as stale.
  static Opening expectOwnIndexOrFlagged(const std::string& path) {
    WorkArea* opened = nullptr;
    try {
      opened = &workAreas().use(path, sharedUse());
    } catch (const Error& e) {
      ADD_FAILURE() << "the table does not open: " << e.what() << " " << e.file();
      return Opening::OwnIndex;  // nothing to rebuild either
    }
    WorkArea& w = *opened;
    for (uint32_t r = 1; r <= w.table().recCount(); ++r) {
      w.table().goTo(r);
      const std::string memo = w.get(2).str();
      if (!memo.empty()) {
        EXPECT_EQ(memo, w.get(0).str() + "/notatka") << "record " << r;
      }
    }
    const bool flagged = w.indexesStale();
    if (!flagged) {
      EXPECT_EQ(compareOrdersWithScan(w), "");
    }
    workAreas().closeAll();
    if (!flagged) return Opening::OwnIndex;
    return indexMatchesUnflagged(File::directoryOf(path)) ? Opening::FlaggedNeedlessly : Opening::FlaggedRightly;
  }

  // Whether the index of t.dbf in `dir` matches the table once the table's mark of a write in
  // progress and the index's witness are taken off (in a copy).
  static bool indexMatchesUnflagged(const std::string& dir) {
    TempDir copy;
    for (const auto& e : fs::directory_iterator(dir)) fs::copy_file(e.path(), copy.file(e.path().filename()));
    auto clearByte = [](const std::string& file, std::streamoff at) {
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      if (f && fs::file_size(file) > uint64_t(at)) f.seekp(at).put('\0');
    };
    clearByte(copy.file("t.dbf"), 14);
    clearByte(copy.file("t.cdx"), 1023);
    bool same = false;
    try {
      WorkArea& w = workAreas().use(copy.file("t.dbf"), sharedUse());
      same = !w.indexesStale() && compareOrdersWithScan(w).empty();
    } catch (const Error&) {
    }
    workAreas().closeAll();
    return same;
  }
};

TEST_P(PowerLossTest, TheTableOpensWithItsOwnIndexOrFlagsItWhereverThePowerGoes) {
  const Scenario& s = GetParam();
  TempDir probe, variants;
  const int total = runWithPowerLoss(probe, s, 0, variants.path());
  ASSERT_GE(total, 2);
  EXPECT_EQ(expectOwnIndexOrFlagged(probe.file("t.dbf")), Opening::OwnIndex) << "nothing lost";
  for (const auto& v : fs::directory_iterator(variants.path())) {
    SCOPED_TRACE("disk " + v.path().filename().string());
    expectOwnIndexOrFlagged(v.path().string() + "/t.dbf");
  }
  for (int lossAt = 1; lossAt <= total + 1; ++lossAt) {
    SCOPED_TRACE("power lost before write " + std::to_string(lossAt) + " of " + std::to_string(total));
    TempDir dir;
    runWithPowerLoss(dir, s, lossAt);
    if (expectOwnIndexOrFlagged(dir.file("t.dbf")) != Opening::OwnIndex) {
      WorkArea& w = workAreas().use(dir.file("t.dbf"), {});
      w.reindex();
      EXPECT_EQ(compareOrdersWithScan(w), "");
      workAreas().closeAll();
    }
  }
}

const Scenario kScenarios[] = {
    {"changes, then PACK", "ChangesThenPack",
     [](const std::string& path) {
       WorkArea& w = workAreas().use(path, {});
       changeKeys(w);
       w.pack();
     }},
    {"changes, then REINDEX", "ChangesThenReindex",
     [](const std::string& path) {
       WorkArea& w = workAreas().use(path, {});
       changeKeys(w);
       w.reindex();
     }},
    {"one change, then REINDEX", "OneChangeThenReindex",
     [](const std::string& path) {
       WorkArea& w = workAreas().use(path, {});
       w.goTo(5);
       w.put(1, Value::text("a0"));
       w.reindex();
     }},
    // The table's last sync comes before the changes: the REINDEX makes them durable before the
    // index that holds their keys is in place.
    {"committed changes, then REINDEX", "CommittedChangesThenReindex",
     [](const std::string& path) {
       changeKeys(workAreas().use(path, {}));
       workAreas().closeAll();
       workAreas().use(path, {}).reindex();
     }},
    {"ZAP", "Zap",
     [](const std::string& path) { workAreas().use(path, {}).zap(); }},
    {"PACK, then shared changes", "PackThenSharedChanges",
     [](const std::string& path) { workAreas().use(path, {}).pack(); },
     [](const std::string& path) { changeKeys(workAreas().use(path, sharedUse())); }},
};
INSTANTIATE_TEST_SUITE_P(Scenarios, PowerLossTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.id); });

}  // namespace
}  // namespace rt::db
