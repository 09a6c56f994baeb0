// The structural index's standing witness: set and synced before the first shared write whose
// pages wait for the commit's sync, kept while an opening may have written since its last sync,
// and taken off by the last one to close. Found standing with nobody to keep it, it flags the
// index when a power cut may have lost its writers' unsynced pages (another boot, or a network
// file system), and not when they were only killed on this machine in this boot.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/machine_boot.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/keyed_memo_table.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::Child;
using testing::compareOrdersWithScan;
using testing::readLineFrom;
using testing::sendLine;
using testing::makeKeyedMemoTable;
using testing::sharedUse;
using testing::TempDir;

// Record 2 takes a new key and a memo, committed.
void changeSecond(WorkArea& w, const std::string& key = "nowy") {
  w.goTo(2);
  ASSERT_TRUE(w.lockCurrent());
  w.put(1, Value::text(key));
  w.put(2, Value::text("notatka"));
  w.commit();
  w.unlockAll();
}

bool standing(const std::string& cdx) { return testing::readFile(cdx).at(1022) == 1; }

// Every sync from now on, by file name; a sync of a range within the file's first page (the
// standing witness's) is named "<file> header page".
void noteSyncs(const std::function<void(std::string)>& note) {
  File::setSyncObserver([note](const std::string& path) { note(File::nameOf(path)); });
  File::setRangeSyncObserver([note](const std::string& path, uint64_t off, uint64_t len) {
    note(File::nameOf(path) + (off + len <= 4096 ? " header page" : " range"));
  });
}
void noteNoSyncs() {
  File::setSyncObserver({});
  File::setRangeSyncObserver({});
}
bool witnessed(const std::string& cdx) { return testing::readFile(cdx).at(1023) == 1; }

class StandingWitnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    makeKeyedMemoTable(dbf(), {"r1", "r2", "r3"});
  }
  void TearDown() override {
    workAreas().closeAll();
    File::setTreatAsNetwork(false);
    File::setFault({});
    noteNoSyncs();
    context().settings.hardCommit = true;
  }
  std::string dbf() const { return dir_.file("t.dbf"); }
  std::string cdx() const { return dir_.file("t.cdx"); }

  // A child that changes record 2 in shared use and then, told so, leaves without closing, as a
  // killed process leaves.
  void writerLeavesWithoutClosing() {
    const std::string key = "k" + std::to_string(++writes_);  // a key that moves, each time
    Child writer([this, key](int up, int down) {
      changeSecond(workAreas().use(dbf(), sharedUse()), key);
      sendLine(up, "written");
      readLineFrom(down);
      ::_exit(0);  // no close: the standing witness stays as a killed process leaves it
      return 0;
    });
    ASSERT_EQ(writer.readLine(), "written");
    ASSERT_TRUE(standing(cdx()));
    writer.send("go");
    writer.wait();
  }

  TempDir dir_;
  int writes_ = 0;
};

// How the next opening finds a standing witness nobody took off.
TEST_F(StandingWitnessTest, AnOpeningFlagsTheIndexOnlyWhenThePowerMayHaveCutTheWritesShort) {
  struct Case {
    const char* what;
    std::function<void()> before;  // between the writer's leaving and the opening
    bool flagged;
  } cases[] = {
      {"writer killed, this boot, local disk", [] {}, false},
      {"power cut: another boot", [] { testing::startNewBoot(); }, true},
      {"writer killed, network file system", [] { File::setTreatAsNetwork(true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writerLeavesWithoutClosing();
    c.before();
    {
      WorkArea& w = workAreas().use(dbf(), sharedUse());
      EXPECT_EQ(w.indexesStale(), c.flagged);
      if (!c.flagged) {
        EXPECT_EQ(compareOrdersWithScan(w), "");
      }
      workAreas().closeAll();
    }
    if (c.flagged) {
      // Durably: the write witness stands for every later opening until the rebuild.
      EXPECT_TRUE(witnessed(cdx()));
      EXPECT_FALSE(standing(cdx()));
      File::setTreatAsNetwork(false);
      EXPECT_TRUE(workAreas().use(dbf(), sharedUse()).indexesStale());
      workAreas().closeAll();
      WorkArea& alone = workAreas().use(dbf(), {});
      alone.reindex();
      EXPECT_EQ(compareOrdersWithScan(alone), "");
      workAreas().closeAll();
    }
    EXPECT_FALSE(workAreas().use(dbf(), sharedUse()).indexesStale());
    workAreas().closeAll();
    File::setTreatAsNetwork(false);
  }
}

// A flag whose sync fails at the opening still flags that opening, whose close says the flag may
// not be on the disk, and leaves the standing witness for the next one, which flags the index
// again.
TEST_F(StandingWitnessTest, AFlagThatCouldNotBeSyncedLeavesTheStandingWitnessToFlagAgain) {
  writerLeavesWithoutClosing();
  testing::startNewBoot();
  File::setFault([](const File::Point& p) { return p.call == File::Call::Sync ? EIO : 0; });
  EXPECT_TRUE(workAreas().use(dbf(), sharedUse()).indexesStale());
  EXPECT_THROW(workAreas().closeAll(), Error);
  File::setFault({});
  EXPECT_TRUE(standing(cdx()));
  EXPECT_TRUE(workAreas().use(dbf(), sharedUse()).indexesStale());
}

// Another boot's witness kept by an opening still there (a workstation that did not lose its
// power) is a live writer's: nothing is flagged.
TEST_F(StandingWitnessTest, AWitnessAnotherOpeningKeepsFlagsNothing) {
  Child keeper([this](int up, int down) {
    changeSecond(workAreas().use(dbf(), sharedUse()));
    sendLine(up, "written");
    readLineFrom(down);
    workAreas().closeAll();
    return 0;
  });
  ASSERT_EQ(keeper.readLine(), "written");
  testing::startNewBoot();
  EXPECT_FALSE(workAreas().use(dbf(), sharedUse()).indexesStale());
  workAreas().closeAll();
  EXPECT_TRUE(standing(cdx())) << "kept by the other opening";
  keeper.send("close");
  EXPECT_EQ(keeper.wait(), 0);
  EXPECT_FALSE(standing(cdx())) << "taken off by the last to close";
}

// The last opening to close takes the witness off, and only once the table's files are on the disk
// (whoever wrote them) and nobody else may need it.
TEST_F(StandingWitnessTest, OnlyTheLastOpeningTakesTheWitnessOffWithEverythingSynced) {
  struct Case {
    const char* what;
    std::function<void()> before;  // before the change and the close
    bool off;
    bool network = false;  // the table's files opened as on a network file system
  } cases[] = {
      {"last to close, hard commit", [] {}, true},
      // Its writes reach the disk with the system's writeback; only another boot's opening rebuilds.
      {"hard commit off, on a local disk: left on rather than wait for the disk",
       [] { context().settings.hardCommit = false; }, false},
      {"hard commit off, over a network: the close syncs the change first",
       [] { context().settings.hardCommit = false; }, true, true},
      {"whether another opening is there cannot be told",
       [] {
         File::setFault([](const File::Point& p) {
           return p.call == File::Call::Lock && p.lock == File::LockKind::Open && p.off == kOpenLock.offset ? EIO : 0;
         });
       },
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File::setTreatAsNetwork(c.network);
    WorkArea& w = workAreas().use(dbf(), sharedUse());
    c.before();
    changeSecond(w, "k" + std::to_string(++n));
    EXPECT_TRUE(standing(cdx()));
    workAreas().closeAll();
    File::setFault({});
    File::setTreatAsNetwork(false);
    context().settings.hardCommit = true;
    EXPECT_EQ(!standing(cdx()), c.off);
    // Whatever was left, the same boot's next opening trusts the index.
    EXPECT_FALSE(workAreas().use(dbf(), sharedUse()).indexesStale());
    workAreas().closeAll();
  }
}

// Under the witness a shared write syncs nothing while it holds the index lock but the witness's
// page, once: each write syncs its memos before it takes a lock (before its record, so that a
// record on the disk never points at memo blocks that are not), and each commit the table and
// index files after the locks are given back, so other workstations never wait for the disk.
TEST_F(StandingWitnessTest, ASharedWriteSyncsItsPagesAtTheCommitOutsideTheIndexLock) {
  WorkArea& w = workAreas().use(dbf(), sharedUse());
  File probe = File::open(cdx(), File::Access::ReadOnly);
  std::vector<std::string> syncs;
  noteSyncs([&](std::string sync) {
    const std::optional<bool> held = probe.lockedElsewhere(kIndexFileLock.offset, kIndexFileLock.length, File::LockKind::Index);
    syncs.push_back(sync + (held.value_or(true) ? " (index locked)" : ""));
  });
  changeSecond(w, "pierwszy");
  changeSecond(w, "drugi");
  noteNoSyncs();
  const std::vector<std::string> expected{"t.fpt",                             // the memo, before its record
                                          "t.cdx header page (index locked)",  // the witness, once
                                          "t.dbf", "t.cdx",                    // the first commit
                                          "t.fpt", "t.dbf", "t.cdx"};
  EXPECT_EQ(syncs, expected);
}

// In exclusive use with hard commit the standing witness, set and synced by the opening's first
// change, flags what a power cut may cut short: each commit syncs the table and the index alone
// (the memo file first when a memo was written), and the close, with nothing left unsynced, takes
// the witness off without a sync.
TEST_F(StandingWitnessTest, AnExclusiveCommitSyncsTheTableAndTheIndexAlone) {
  WorkArea& w = workAreas().use(dbf(), {});
  std::vector<std::string> syncs;
  noteSyncs([&](std::string sync) { syncs.push_back(sync); });
  auto commit = [&](uint32_t record, const std::string& key, const std::string& memo) {
    syncs.clear();
    w.goTo(record);
    w.put(1, Value::text(key));
    if (!memo.empty()) w.put(2, Value::text(memo));
    w.commit();
    return syncs;
  };
  using Syncs = std::vector<std::string>;
  EXPECT_EQ(commit(1, "pierwszy", ""), (Syncs{"t.cdx header page", "t.dbf", "t.cdx"}));
  EXPECT_EQ(commit(2, "drugi", ""), (Syncs{"t.dbf", "t.cdx"}));
  EXPECT_EQ(commit(3, "trzeci", "notatka"), (Syncs{"t.fpt", "t.dbf", "t.cdx"}));
  syncs.clear();
  workAreas().closeAll();
  noteNoSyncs();
  EXPECT_EQ(syncs, Syncs{});
  EXPECT_FALSE(standing(cdx()));
  EXPECT_FALSE(witnessed(cdx()));
}

// A witness whose sync failed is not taken for one on the disk: the write that set it is refused
// with nothing of it written. The failure is remembered (a later sync would succeed over what the
// failed one lost), so the opening's next write is refused too; the next opening sets and syncs
// it again.
TEST_F(StandingWitnessTest, AWitnessWhoseSyncFailedIsSetAgainByTheNextOpening) {
  WorkArea& w = workAreas().use(dbf(), sharedUse());
  File::setFault([](const File::Point& p) { return p.call == File::Call::Sync ? EIO : 0; });
  w.goTo(2);
  ASSERT_TRUE(w.lockCurrent());
  w.put(1, Value::text("nowy"));
  EXPECT_THROW(w.commit(), Error);
  EXPECT_FALSE(standing(cdx()));
  File::setFault({});
  EXPECT_THROW(w.commit(), Error);
  EXPECT_FALSE(standing(cdx()));
  EXPECT_THROW(workAreas().closeAll(), Error);
  WorkArea& again = workAreas().use(dbf(), sharedUse());
  again.goTo(2);
  EXPECT_EQ(again.get(1).str(), "kr2     ") << "nothing of the refused write";
  ASSERT_TRUE(again.lockCurrent());
  again.put(1, Value::text("nowy"));
  std::vector<std::string> syncs;
  noteSyncs([&](std::string sync) { syncs.push_back(sync); });
  again.commit();
  noteNoSyncs();
  EXPECT_TRUE(standing(cdx()));
  const std::vector<std::string> expected{"t.cdx header page", "t.dbf", "t.cdx"};
  EXPECT_EQ(syncs, expected);
}

// Without the kernel's boot id a kill cannot be told from a power cut: each process takes a boot
// of its own, so that the next one takes a standing witness for one a power cut may have left.
TEST(MachineBoot, WithoutTheKernelsBootIdEachProcessIsABootOfItsOwn) {
  TempDir dir;
  std::ofstream(dir.file("boot_id")) << "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d\n";
  const BootId read = readBootId(dir.file("boot_id"));
  EXPECT_EQ(std::string(read.begin(), read.end()), "0a1b2c3d4e5f6a7b");
  EXPECT_EQ(read, readBootId(dir.file("boot_id")));
  EXPECT_NE(readBootId(dir.file("missing")), readBootId(dir.file("missing")));
  EXPECT_NE(readBootId(dir.file("missing")), BootId{});
}

}  // namespace
}  // namespace rt::db
