// A shared DBREINDEX of an index flagged stale (a writer killed between its record and its keys):
// once it returns the flag is gone for good, so changes go through and the next opening trusts
// the index; taking the flag off never writes back a record count another engine's append moved
// meanwhile, nor the witness of a writer that died during the rebuild; and a flag that cannot come
// off for a lock stays.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/interrupted_write.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::Child;
using testing::compareOrdersWithScan;
using testing::killWriterBeforeItsKeys;
using testing::makeFlaggedSixKeyedRecords;
using testing::readFile;
using testing::readLineFrom;
using testing::sendLine;
using testing::sharedUse;
using testing::TempDir;

class StaleIndexReindexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    table_ = dir_.file("zas.dbf");
    ASSERT_TRUE(makeFlaggedSixKeyedRecords(table_));
  }
  void TearDown() override { workAreas().closeAll(); }

  // The table's mark of a write in progress or the index's witness of one, as the files hold them.
  bool flagged() const { return readFile(table_).at(14) != 0 || readFile(dir_.file("zas.cdx")).at(1023) != 0; }
  static void changeKey(WorkArea& w, uint32_t recno, const char* key) {
    w.goTo(recno);
    ASSERT_TRUE(w.lockCurrent());
    w.put(1, Value::text(key));
    w.unlockAll();
  }

  TempDir dir_;
  std::string table_;
};

TEST_F(StaleIndexReindexTest, ASharedRebuildTakesTheFlagOffForGood) {
  ASSERT_TRUE(flagged());
  WorkArea& w = workAreas().use(table_, sharedUse());
  ASSERT_TRUE(w.indexesStale());
  w.reindex();
  EXPECT_FALSE(w.indexesStale());
  EXPECT_FALSE(flagged());
  EXPECT_NO_THROW(changeKey(w, 3, "po"));
  workAreas().closeAll();

  WorkArea& next = workAreas().use(table_, sharedUse());
  EXPECT_FALSE(next.indexesStale());
  EXPECT_NO_THROW(changeKey(next, 4, "potem"));
  EXPECT_EQ(compareOrdersWithScan(next), "");
  workAreas().closeAll();
  EXPECT_FALSE(flagged());
}

// Another engine appends as they do: under the table's header lock, its record and then the count.
// It is let go at the moment the rebuild writes the table's header: while that write holds the
// header lock the append waits, and its count stands afterwards.
TEST_F(StaleIndexReindexTest, AnAppendByAnotherEngineAsTheFlagComesOffKeepsItsCount) {
  Child appender([&](int up, int down) {
    readLineFrom(down);
    File f = File::open(table_);
    const LockRange lock = lockSchemeFor(true).header();
    if (!f.lockRange(lock.offset, lock.length)) {
      sendLine(up, "busy");
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!f.lockRangeWaiting(lock.offset, lock.length))
        if (std::chrono::steady_clock::now() > giveUp) return 9;
    }
    uint8_t head[12];
    f.readExact(0, head, sizeof head);
    const uint32_t count = uint32_t(head[4] | head[5] << 8 | head[6] << 16 | head[7] << 24);
    const uint32_t headerLen = uint32_t(head[8] | head[9] << 8), recordLen = uint32_t(head[10] | head[11] << 8);
    std::string record(recordLen, ' ');
    record.replace(1, 2, "r7");
    record += '\x1A';
    f.writeExact(headerLen + uint64_t(count) * recordLen, record.data(), record.size());
    const uint8_t more[4] = {uint8_t(count + 1), uint8_t((count + 1) >> 8), uint8_t((count + 1) >> 16),
                             uint8_t((count + 1) >> 24)};
    f.writeExact(4, more, sizeof more);
    f.unlockRange(lock.offset, lock.length);
    sendLine(up, "done");
    return 0;
  });
  WorkArea& w = workAreas().use(table_, sharedUse());
  std::string during;
  File::setWriteFault([&](const std::string& path, uint64_t off, size_t) {
    if (path == table_ && off < 32 && during.empty()) {
      appender.send("append");
      during = appender.readLine();
    }
    return 0;
  });
  EXPECT_NO_THROW(w.reindex());
  File::setWriteFault({});
  workAreas().closeAll();
  EXPECT_EQ(during, "busy");  // the header lock was held while the header was written
  if (during == "busy") {
    EXPECT_EQ(appender.readLine(), "done");
  }
  EXPECT_EQ(appender.wait(), 0);
  WorkArea& check = workAreas().use(table_, {});
  EXPECT_EQ(check.table().recCount(), 7u);
  check.goTo(7);
  EXPECT_EQ(check.get(0).str(), "r7    ");
}

// The flag the rebuild starts from is byte 14 alone (another engine's header written back over a
// finished write): writers of ours go on meanwhile, and one killed between its record and its keys
// after the rebuild, before the flag comes off, leaves the index flagged, and the REINDEX fails
// saying so.
TEST_F(StaleIndexReindexTest, AWriterKilledDuringARebuildFromAMarkAloneLeavesTheIndexFlagged) {
  workAreas().use(table_, sharedUse()).reindex();
  workAreas().closeAll();
  {
    File f = File::open(table_);
    const uint8_t one = 1;
    f.writeExact(14, &one, 1);
  }
  Child writer([&](int, int down) {
    readLineFrom(down);
    return killWriterBeforeItsKeys(table_, "KEY", Value::text("zginal")) ? 0 : 1;
  });
  WorkArea& w = workAreas().use(table_, sharedUse());
  ASSERT_TRUE(w.table().interruptedWrite());
  ASSERT_FALSE(w.indexesStale());
  int killed = -1;
  w.afterRebuild([&] {
    writer.send("go");
    killed = writer.wait();
  });
  try {
    w.reindex();
    ADD_FAILURE() << "a REINDEX that left the flag returned";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
    EXPECT_EQ(e.cause(), ErrorCause::InterruptedWrite);
  }
  w.afterRebuild({});
  EXPECT_EQ(killed, 0);
  EXPECT_TRUE(w.indexesStale());
  workAreas().closeAll();

  WorkArea& next = workAreas().use(table_, sharedUse());
  EXPECT_TRUE(next.indexesStale());
  next.reindex();
  EXPECT_FALSE(next.indexesStale());
  EXPECT_EQ(compareOrdersWithScan(next), "");
}

// Another process holds the table's header lock: the flag cannot come off, and the table still
// says an interrupted write is on it.
TEST_F(StaleIndexReindexTest, ARebuildThatCannotTakeTheFlagOffKeepsIt) {
  Child holder([&](int up, int down) {
    readLineFrom(down);
    File f = File::open(table_);
    const LockRange lock = lockSchemeFor(true).header();
    if (!f.lockRange(lock.offset, lock.length)) return 1;
    sendLine(up, "held");
    readLineFrom(down);
    return 0;
  });
  WorkArea& w = workAreas().use(table_, sharedUse());
  ASSERT_TRUE(w.table().interruptedWrite());
  holder.send("lock");
  ASSERT_EQ(holder.readLine(), "held");
  EXPECT_THROW(w.reindex(), Error);
  EXPECT_TRUE(w.table().interruptedWrite());
  EXPECT_TRUE(w.indexesStale());
  holder.send("done");
  EXPECT_EQ(holder.wait(), 0);
}

}  // namespace
}  // namespace rt::db
