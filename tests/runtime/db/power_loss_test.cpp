// A power loss at any moment of a PACK, ZAP, REINDEX or of ordinary writes, as the power-cut
// model of the tests builds the disks it may leave. The table then opens with its own index, or
// with the index flagged as stale; never with an index that no longer matches it and nothing
// said, and never flagged when nothing was lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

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

namespace fs = std::filesystem;
using testing::addKeyIdOddTags;
using testing::compareOrdersWithScan;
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
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class PowerLossTest : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    context().settings.deleted = false;
  }
  void TearDown() override {
    workAreas().closeAll();
    context().settings.hardCommit = true;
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
      const std::string id = w.get(0).str();
      const std::string memo = w.get(2).str();
      if (!memo.empty()) {
        EXPECT_EQ(memo.substr(0, id.size() + 8), id + "/notatka") << "record " << r;
      }
      // Every 4th record was made with a memo: a power cut keeps it, the old one or a new one.
      const bool numbered = id.size() == 6 && id[0] == 'r' &&
                            std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (numbered && std::stoi(id.substr(1)) % 4 == 0) {
        EXPECT_NE(memo, "") << "record " << r << " lost its memo";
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
  TempDir work;
  makeTable(work.file("t.dbf"));
  test_support::PowerCutDisk disk(work.path());
  s.work(work.file("t.dbf"));
  workAreas().closeAll();
  disk.stop();
  EXPECT_EQ(expectOwnIndexOrFlagged(work.file("t.dbf")), Opening::OwnIndex) << "nothing lost";
  size_t states = 0;
  disk.forEachState([&](const test_support::PowerCutState& state) {
    SCOPED_TRACE(state.what);
    ++states;
    TempDir dir;
    state.writeTo(dir.path());
    if (expectOwnIndexOrFlagged(dir.file("t.dbf")) != Opening::OwnIndex) {
      WorkArea& w = workAreas().use(dir.file("t.dbf"), {});
      w.reindex();
      EXPECT_EQ(compareOrdersWithScan(w), "");
      workAreas().closeAll();
    }
  });
  EXPECT_GE(states, 2u);
}

// Exclusive changes with hard commit off leave the index's pages in the system's cache; the
// standing witness that a shared write then sets syncs its own page alone, not those. A power cut
// from then on finds the index whole, or flagged whatever of those pages the disk kept.
class PowerLossAfterUnsyncedWritesTest : public PowerLossTest {};

TEST_F(PowerLossAfterUnsyncedWritesTest, TheStandingWitnessSyncedAloneFlagsTheIndexWhateverElseWasKept) {
  TempDir work;
  makeTable(work.file("t.dbf"));
  test_support::PowerCutDisk disk(work.path());
  context().settings.hardCommit = false;
  changeKeys(workAreas().use(work.file("t.dbf"), {}));
  workAreas().closeAll();
  context().settings.hardCommit = true;
  WorkArea& w = workAreas().use(work.file("t.dbf"), sharedUse());
  w.goTo(8);
  ASSERT_TRUE(w.lockCurrent());
  w.put(1, Value::text("a0"));
  w.commit();
  workAreas().closeAll();
  disk.stop();
  size_t witnessSynced = disk.points();
  for (size_t p = 0; p < disk.points() && witnessSynced == disk.points(); ++p)
    if (disk.pointName(p).rfind("before the sync of a range of t.cdx", 0) == 0) witnessSynced = p;
  ASSERT_LT(witnessSynced, disk.points()) << "the witness's page was not synced alone";
  size_t flagged = 0;
  for (size_t p = witnessSynced + 1; p < disk.points(); ++p)
    disk.forEachStateAt(p, [&](const test_support::PowerCutState& state) {
      SCOPED_TRACE(state.what);
      TempDir dir;
      state.writeTo(dir.path());
      if (expectOwnIndexOrFlagged(dir.file("t.dbf")) == Opening::FlaggedRightly) ++flagged;
    });
  EXPECT_GT(flagged, 0u) << "no power cut kept the witness without the index's earlier pages";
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
     [](const std::string& path) {
       workAreas().use(path, {}).pack();
       workAreas().closeAll();
       changeKeys(workAreas().use(path, sharedUse()));
     }},
    {"one shared append", "SharedAppend",
     [](const std::string& path) {
       WorkArea& w = workAreas().use(path, sharedUse());
       w.append();
       w.put(0, Value::text("r10041"));
       w.put(1, Value::text("k3"));
       w.put(2, Value::text("r10041/notatka"));
       w.commit();
       w.unlockAll();
     }},
    {"one shared key change", "SharedKeyChange",
     [](const std::string& path) {
       WorkArea& w = workAreas().use(path, sharedUse());
       w.goTo(8);
       ASSERT_TRUE(w.lockCurrent());
       w.put(1, Value::text("a0"));
       w.put(2, Value::text("r10008/notatka"));
       w.commit();
       w.unlockAll();
     }},
    // The memo blocks reach the disk before the record that points at them: a record kept without
    // them would lose the memo it had.
    {"a shared memo change", "SharedMemoChange",
     [](const std::string& path) {
       WorkArea& w = workAreas().use(path, sharedUse());
       for (uint32_t r : {5u, 8u}) {
         w.goTo(r);
         ASSERT_TRUE(w.lockCurrent());
         w.put(2, Value::text(w.get(0).str() + "/notatka" + std::string(200, 'x')));  // new blocks
         w.commit();
         w.unlockAll();
       }
     }},
    // In exclusive use as in shared use: a record never reaches the table file before the memo
    // blocks it points at, updated in place or appended.
    {"exclusive memo changes", "ExclusiveMemoChanges",
     [](const std::string& path) {
       WorkArea& w = workAreas().use(path, {});
       for (uint32_t r : {5u, 8u}) {
         w.goTo(r);
         w.put(2, Value::text(w.get(0).str() + "/notatka" + std::string(200, 'x')));  // new blocks
         w.commit();
       }
       w.append();
       w.put(0, Value::text("r10041"));
       w.put(1, Value::text("k3"));
       w.put(2, Value::text("r10041/notatka"));
       w.commit();
     }},
    // Exclusive commits under the standing witness: the marks come off before each commit's syncs,
    // which are the table's and the index's and no more.
    {"exclusive commits", "ExclusiveCommits",
     [](const std::string& path) {
       WorkArea& w = workAreas().use(path, {});
       for (uint32_t r : {3u, 8u, 12u}) {
         w.goTo(r);
         w.put(1, Value::text("a" + std::to_string(r)));
         w.commit();
       }
       w.append();
       w.put(0, Value::text("r10041"));
       w.put(1, Value::text("k3"));
       w.commit();
     }},
    // A writer with hard commit off leaves its pages in the system's cache under the standing
    // witness; the last opening to close, a reader, syncs them before it takes the witness off.
    {"hard commit off, then a reader closes last", "HardCommitOffThenReaderClosesLast",
     [](const std::string& path) {
       context().settings.hardCommit = false;
       WorkArea& writer = workAreas().use(path, sharedUse());
       const int writerArea = writer.number();
       UseOptions reader = sharedUse();
       reader.alias = "READER";
       workAreas().use(path, reader);
       for (uint32_t r : {3u, 6u}) {
         writer.goTo(r);
         ASSERT_TRUE(writer.lockCurrent());
         writer.put(1, Value::text("a" + std::to_string(r)));
         writer.commit();
         writer.unlockAll();
       }
       workAreas().close(writerArea);
       context().settings.hardCommit = true;
       workAreas().closeAll();
     }},
};
INSTANTIATE_TEST_SUITE_P(Scenarios, PowerLossTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.id); });

}  // namespace
}  // namespace rt::db
