// A sync that fails (a full export or a quota on a file server lets every write through and
// fails the flush) fails the commit or the close with an error naming the file, and is
// remembered: no later commit or close of that opening counts as on the disk, and the marks stay
// on so that the next opening rebuilds the indexes.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/damage_notice.h"
#include "runtime/db/failed_sync_mark.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/keyed_memo_table.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "tests/support/power_cut_disk.h"

namespace rt::db {
namespace {

using testing::changeSecondRecord;
using testing::makeKeyedMemoTable;
using testing::sharedUse;
using testing::TempDir;

// What the caller was told: the file and the step, or nothing.
std::string told(const std::function<void()>& step) {
  try {
    step();
  } catch (const Error& e) {
    return File::nameOf(e.file()) + " " + e.operation();
  }
  return "";
}

class FailedSyncTest : public ::testing::Test {
 protected:
  void SetUp() override { registerStandardFunctions(); }
  void TearDown() override {
    File::setFault({});
    workAreas().closeAll();
    context().settings.hardCommit = true;
  }
  std::string dbf() const { return dir_->file("t.dbf"); }
  std::string cdx() const { return dir_->file("t.cdx"); }

  // From now on the `nth` sync of the file `name` fails (and `call`s of it fail, for Close).
  void failSync(const std::string& name, int nth, File::Call call = File::Call::Sync) {
    auto seen = std::make_shared<std::map<std::string, int>>();
    File::setFault([=](const File::Point& p) {
      if (p.call != call || File::nameOf(p.path) != name) return 0;
      return ++(*seen)[name] == nth ? ENOSPC : 0;
    });
  }

  std::optional<TempDir> dir_;
};

TEST_F(FailedSyncTest, TheCommitOrCloseSaysSoNamingTheFileAndTheNextOpeningRebuilds) {
  struct Case {
    const char* what;
    bool shared;
    bool hardCommit;
    const char* file;  // whose sync fails
    int nth;           // which of its syncs
    File::Call call;
    bool commit;       // the commit is asked for (else the close alone)
    const char* toldAtCommit;
    const char* toldAtClose;
    bool flagged;  // the next opening finds the index flagged
    bool network = false;  // opened as on a network file system
  } cases[] = {
      // Shared use under the standing witness: the witness (t.cdx), the memo before its record,
      // then the commit's table and index.
      {"shared: the standing witness", true, true, "t.cdx", 1, File::Call::Sync, true, "t.cdx sync", "t.cdx sync",
       false},
      {"shared: the memo before its record", true, true, "t.fpt", 1, File::Call::Sync, true, "t.fpt sync",
       "t.fpt sync", true},
      {"shared: the commit's table", true, true, "t.dbf", 1, File::Call::Sync, true, "t.dbf sync", "t.dbf sync",
       true},
      {"shared: the commit's index", true, true, "t.cdx", 2, File::Call::Sync, true, "t.cdx sync", "t.cdx sync",
       true},
      {"shared: the close's commit", true, true, "t.dbf", 1, File::Call::Sync, false, "", "t.dbf sync", true},
      // Exclusive use: the witness before the first record, then the commit's memo, table, index.
      {"exclusive: the witness", false, true, "t.cdx", 1, File::Call::Sync, true, "t.cdx sync", "t.cdx sync",
       true},
      {"exclusive: the commit's memo", false, true, "t.fpt", 1, File::Call::Sync, true, "t.fpt sync", "t.fpt sync",
       true},
      {"exclusive: the commit's table", false, true, "t.dbf", 1, File::Call::Sync, true, "t.dbf sync",
       "t.dbf sync", true},
      {"exclusive: the commit's index", false, true, "t.cdx", 2, File::Call::Sync, true, "t.cdx sync",
       "t.cdx sync", true},
      // Hard commit off: the close of a written file, and the standing witness's removal (on a
      // local disk the close leaves the witness on instead, syncing nothing).
      {"exclusive, hard commit off: the close", false, false, "t.dbf", 1, File::Call::Close, true, "",
       "t.dbf close", false},
      {"shared over a network, hard commit off: the witness's removal", true, false, "t.dbf", 1,
       File::Call::Sync, true, "", "t.dbf close", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.emplace();
    makeKeyedMemoTable(dbf(), {"r1", "r2", "r3"});
    File::setTreatAsNetwork(c.network);
    UseOptions use;
    use.shared = c.shared;
    WorkArea& w = workAreas().use(dbf(), use);
    context().settings.hardCommit = c.hardCommit;
    failSync(c.file, c.nth, c.call);
    changeSecondRecord(w);
    if (c.commit) {
      EXPECT_EQ(told([&] { w.commit(); }), c.toldAtCommit);
      // Remembered: a later commit does not count the write as on the disk either.
      if (*c.toldAtCommit) {
        EXPECT_EQ(told([&] { w.commit(); }), c.toldAtCommit);
      }
    }
    EXPECT_EQ(told([] { workAreas().closeAll(); }), c.toldAtClose);
    File::setFault({});
    File::setTreatAsNetwork(false);
    context().settings.hardCommit = true;
    if (std::string(c.what).find("removal") != std::string::npos) {
      EXPECT_EQ(testing::readFile(cdx()).at(1022), 1) << "the standing witness stays on";
    }
    WorkArea& next = workAreas().use(dbf(), sharedUse());
    EXPECT_EQ(next.indexesStale(), c.flagged);
    workAreas().closeAll();
  }
}

// The commit's table and index syncs run together: one failing, the other is still waited for,
// and the commit names the one that failed.
TEST_F(FailedSyncTest, OneOfTheCommitsTableAndIndexSyncsFailingTheOtherIsStillMade) {
  struct Case {
    const char* fails;
    bool shared;
  } cases[] = {{"t.dbf", false}, {"t.cdx", false}, {"t.dbf", true}, {"t.cdx", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fails) + (c.shared ? " shared" : " exclusive"));
    dir_.emplace();
    makeKeyedMemoTable(dbf(), {"r1", "r2", "r3"});
    UseOptions use;
    use.shared = c.shared;
    WorkArea& w = workAreas().use(dbf(), use);
    changeSecondRecord(w);
    // The syncs from the commit step's table sync on (the memo's and the witness's come before).
    auto synced = std::make_shared<std::vector<std::string>>();
    File::setFault([=](const File::Point& p) {
      if (p.call != File::Call::Sync) return 0;
      const std::string name = File::nameOf(p.path);
      if (synced->empty() && name != "t.dbf") return 0;
      synced->push_back(name);
      return name == c.fails ? ENOSPC : 0;
    });
    EXPECT_EQ(told([&] { w.commit(); }), std::string(c.fails) + " sync");
    // Then the failed sync's mark, in the index's header page alone (failed_sync_mark.h).
    EXPECT_EQ(*synced, (std::vector<std::string>{"t.dbf", "t.cdx", "t.cdx"}));
    File::setFault({});
    EXPECT_EQ(told([] { workAreas().closeAll(); }), std::string(c.fails) + " sync");
  }
}

// A sync that failed leaves its pages in the system's cache, marked clean: no later sync carries
// them, whichever descriptor makes it. The failure leaves a mark on the disk, and the next opening
// that finds it writes the table's files again (their pages dirty again), syncs them, and only then
// takes the mark off: a power cut after that opening keeps the record whose table sync failed,
// though it lies on a page nothing wrote again. With and without a structural index (the mark
// then lies in the table's header).
TEST_F(FailedSyncTest, AFailedSyncIsMarkedOnTheDiskAndTheNextOpeningWritesTheFilesAgain) {
  constexpr uint32_t kRecords = 200, kChanged = 180;  // record 180 lies past the first page
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "structural index" : "no index");
    dir_.emplace();
    TempDir cut;
    DbfTable::create(dbf(), {{"ID", 'C', 6, 0}, {"KEY", 'C', 8, 0}, {"UW", 'M', 10, 0}});
    {
      WorkArea& w = workAreas().use(dbf(), {});
      for (uint32_t i = 1; i <= kRecords; ++i) {
        w.append();
        w.put(0, Value::text("r" + std::to_string(i)));
        w.put(1, Value::text("k" + std::to_string(i)));
      }
      if (indexed) w.createTag("", "KEY", "key");
      workAreas().closeAll();
    }
    test_support::PowerCutDisk disk(dir_->path());
    WorkArea& w = workAreas().use(dbf(), sharedUse());
    w.goTo(kChanged);
    ASSERT_TRUE(w.lockCurrent());
    w.put(1, Value::text("nowy"));
    w.put(2, Value::text("notatka"));
    auto failures = std::make_shared<int>(0);
    File::setFault(disk.failingSyncs(
        [failures](const File::Point& p) { return File::nameOf(p.path) == "t.dbf" && ++*failures == 1; }));
    EXPECT_EQ(told([&] { w.commit(); }), "t.dbf sync");
    EXPECT_EQ(told([] { workAreas().closeAll(); }), "t.dbf sync");
    // The fault stays, failing nothing more: through it the model sees every later write.
    EXPECT_TRUE(failedSyncMarked(dbf()));
    const std::optional<std::string> marked = disk.lostNow().file(indexed ? "t.cdx" : "t.dbf");
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->at(indexed ? kFailedSyncIndexByte : kFailedSyncTableByte), 1) << "the mark is on the disk";

    // The next opening reads and closes.
    WorkArea& next = workAreas().use(dbf(), sharedUse());
    EXPECT_FALSE(failedSyncMarked(dbf()));
    next.goTo(kChanged);
    EXPECT_EQ(next.get(1).str(), "nowy    ");
    workAreas().closeAll();
    disk.stop();
    File::setFault({});

    disk.lostNow().writeTo(cut.path());
    std::vector<std::string> damage;
    setDamageNotice([&](const std::string& text) { damage.push_back(text); });
    WorkArea& after = workAreas().use(cut.file("t.dbf"), sharedUse());
    after.goTo(kChanged);
    EXPECT_EQ(after.get(1).str(), "nowy    ");
    EXPECT_EQ(after.get(2).str(), "notatka");
    EXPECT_TRUE(damage.empty()) << damage.front();
    workAreas().closeAll();
    setDamageNotice({});
  }
}

// The mark itself cannot be written (its own sync fails too): the damage notice says so, naming the
// table, for the program to show.
TEST_F(FailedSyncTest, AMarkThatCannotBeWrittenIsTold) {
  dir_.emplace();
  makeKeyedMemoTable(dbf(), {"r1", "r2", "r3"});
  std::vector<std::string> damage;
  setDamageNotice([&](const std::string& text) { damage.push_back(text); });
  WorkArea& w = workAreas().use(dbf(), sharedUse());
  changeSecondRecord(w);
  w.commit();  // the standing witness set and synced
  changeSecondRecord(w, "inny");
  File::setFault([](const File::Point& p) {
    const std::string name = File::nameOf(p.path);
    return p.call == File::Call::Sync && (name == "t.dbf" || name == "t.cdx") ? EIO : 0;
  });
  EXPECT_NE(told([&] { w.commit(); }), "");
  File::setFault({});
  told([] { workAreas().closeAll(); });
  setDamageNotice({});
  ASSERT_FALSE(damage.empty());
  EXPECT_NE(damage.front().find("Zbio`r t.dbf: nie zapisano na dysku znacznika nieudanego zapisu (t.cdx"),
            std::string::npos)
      << damage.front();
}

}  // namespace
}  // namespace rt::db
