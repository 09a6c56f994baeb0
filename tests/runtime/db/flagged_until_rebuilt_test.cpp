// An index flagged as disagreeing with its table (a writer killed between its record and its keys,
// or another boot's standing witness that a power cut may have left) stays flagged until a rebuild:
// an append is refused as a change is, before anything of it is written, and the flag stays on the
// disk whatever the flagged opening does. Another process's shared REINDEX takes it off, also when
// it begins while a third holds the index lock; an opening flagged before that reads the disk again
// and goes on writing.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/machine_boot.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/interrupted_write.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::changeKeyUnderLock;
using testing::Child;
using testing::compareOrdersWithScan;
using testing::makeFlaggedSixKeyedRecords;
using testing::makeSixKeyedRecords;
using testing::readFile;
using testing::readLineFrom;
using testing::sendLine;
using testing::sharedUse;
using testing::TempDir;

UseOptions exclusiveUse() { return {}; }

class FlaggedUntilRebuiltTest : public ::testing::Test {
 protected:
  void SetUp() override { registerStandardFunctions(); }
  void TearDown() override {
    workAreas().closeAll();
    File::setWriteFault({});
  }

  std::string table() const { return dir_.file("zas.dbf"); }
  std::string cdx() const { return dir_.file("zas.cdx"); }
  bool witnessed() const { return readFile(cdx()).at(1023) == 1; }
  bool standing() const { return readFile(cdx()).at(1022) == 1; }

  // Six keyed records, flagged: by a writer killed before its keys, or (powerCut) by the standing
  // witness of a writer whose process was still running when the power went, found by this process
  // in the boot after.
  void makeFlagged(bool powerCut) {
    std::filesystem::remove(table());
    std::filesystem::remove(cdx());
    if (!powerCut) {
      ASSERT_TRUE(makeFlaggedSixKeyedRecords(table()));
      return;
    }
    makeSixKeyedRecords(table(), "key");
    Child writer([this](int, int) {
      WorkArea& w = workAreas().use(table(), sharedUse());
      if (!changeKeyUnderLock(w, 2, "ucieta")) return 4;
      w.commit();
      ::_exit(0);  // no close: its standing witness stays
      return 0;
    });
    ASSERT_EQ(writer.wait(), 0);
    ASSERT_TRUE(standing());
    testing::startNewBoot();
  }

  // Whatever the openings did, the table holds its six records and the seventh appended whole, and
  // an opening of it trusts an index that holds every key.
  void expectWholeAndTrusted() {
    workAreas().closeAll();
    EXPECT_FALSE(witnessed());
    WorkArea& check = workAreas().use(table(), exclusiveUse());
    EXPECT_FALSE(check.indexesStale());
    EXPECT_EQ(check.table().recCount(), 7u);
    for (uint32_t r = 1; r <= check.table().recCount(); ++r) {
      check.goTo(r);
      EXPECT_NE(check.get(0).str(), "      ") << "a blank record " << r;
    }
    EXPECT_EQ(compareOrdersWithScan(check), "");
    workAreas().closeAll();
  }

  TempDir dir_;
};

// A process that opens the table shared when told "open" and, told "rebuild", runs a REINDEX and
// says "asking" at its first call for an index lock, then how the REINDEX went: "ok", "flagged"
// (it returned with the flag on) or "failed".
int rebuildWhenTold(const std::string& table, int up, int down) {
  readLineFrom(down);
  WorkArea& w = workAreas().use(table, sharedUse());
  sendLine(up, "opened");
  readLineFrom(down);
  bool asked = false;
  File::setFault([&](const File::Point& p) {
    if (p.call == File::Call::Lock && p.lock == File::LockKind::Index && !asked) {
      asked = true;
      sendLine(up, "asking");
    }
    return 0;
  });
  try {
    w.reindex();
  } catch (const Error&) {
    sendLine(up, "failed");
    return 0;
  }
  sendLine(up, w.indexesStale() ? "flagged" : "ok");
  workAreas().closeAll();
  return 0;
}

TEST_F(FlaggedUntilRebuiltTest, AFlagStaysUntilARebuildAndAnotherProcesssRebuildLetsTheFlaggedOpeningWrite) {
  struct Case {
    const char* what;
    bool shared;
    bool powerCut;
  } cases[] = {
      {"exclusive, a writer killed before its keys", false, false},
      {"exclusive, another boot's standing witness", false, true},
      {"shared, a writer killed before its keys", true, false},
      {"shared, another boot's standing witness", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeFlagged(c.powerCut);
    Child rebuilder([this](int up, int down) { return rebuildWhenTold(table(), up, down); });
    const UseOptions mode = c.shared ? sharedUse() : exclusiveUse();
    const size_t size = readFile(table()).size();

    WorkArea* flagged = &workAreas().use(table(), mode);
    ASSERT_TRUE(flagged->indexesStale());
    try {
      flagged->append();
      ADD_FAILURE() << "an append through a flagged index";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
    }
    flagged->commit();
    EXPECT_EQ(flagged->table().recCount(), 6u);
    if (!c.shared) workAreas().closeAll();
    EXPECT_EQ(readFile(table()).size(), size) << "nothing of the append written";
    EXPECT_TRUE(witnessed()) << "the flag on the disk";

    // Another process rebuilds, beginning while a third holds the index lock for a moment.
    rebuilder.send("open");
    ASSERT_EQ(rebuilder.readLine(), "opened");
    File holder = File::open(cdx());
    ASSERT_TRUE(holder.lockRange(kIndexFileLock.offset, kIndexFileLock.length, true, File::LockKind::Index));
    rebuilder.send("rebuild");
    EXPECT_EQ(rebuilder.readLine(), "asking");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.unlockRange(kIndexFileLock.offset, kIndexFileLock.length);
    EXPECT_EQ(rebuilder.readLine(), "ok");
    EXPECT_EQ(rebuilder.wait(), 0);
    EXPECT_FALSE(witnessed());

    // The opening flagged before the rebuild (in exclusive use, the next one) writes through it.
    if (!c.shared) {
      flagged = &workAreas().use(table(), mode);
      EXPECT_FALSE(flagged->indexesStale());
    }
    EXPECT_NO_THROW({
      ASSERT_TRUE(flagged->append());
      flagged->put(0, Value::text("r7"));
      flagged->put(1, Value::text("k7"));
      flagged->commit();
      flagged->goTo(1);
      ASSERT_TRUE(flagged->lockCurrent());
      flagged->put(1, Value::text("po"));
      flagged->commit();
      flagged->unlockAll();
    });
    EXPECT_FALSE(flagged->indexesStale());
    expectWholeAndTrusted();
  }
}

// The write witness could not take over another boot's standing witness at the opening: the
// opening is flagged, and closing it leaves that standing witness to flag the next one.
TEST_F(FlaggedUntilRebuiltTest, AFlagTheWitnessCouldNotTakeOverKeepsTheStandingWitness) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    makeFlagged(true);
    File::setWriteFault([this](const std::string& path, uint64_t off, size_t) {
      return path == cdx() && off == 1023 ? EIO : 0;
    });
    EXPECT_TRUE(workAreas().use(table(), shared ? sharedUse() : exclusiveUse()).indexesStale());
    workAreas().closeAll();
    File::setWriteFault({});
    EXPECT_TRUE(standing());
    EXPECT_TRUE(workAreas().use(table(), sharedUse()).indexesStale());
    workAreas().closeAll();
    EXPECT_TRUE(witnessed());
  }
}

}  // namespace
}  // namespace rt::db
