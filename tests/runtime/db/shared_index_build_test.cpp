// Building an index in shared use beside other processes: INDEX ON into a bag other processes may
// have open waits for the table to be alone; an opening reads the tag directory and the tag headers
// under the index's read lock, so a tag another process makes meanwhile is seen whole or not at
// all; a REINDEX after a write of the same process that failed half-way takes that write's flags
// off.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <functional>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/cdx_header.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/table_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::Child;
using testing::compareOrdersWithScan;
using testing::makeSixKeyedRecords;
using testing::readFile;
using testing::readLineFrom;
using testing::readLineWithin;
using testing::sendLine;
using testing::sharedUse;
using testing::TempDir;

constexpr auto kWait = std::chrono::seconds(10);

class SharedIndexBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    registerTableFunctions();
    table_ = dir_.file("zas.dbf");
    makeSixKeyedRecords(table_, "key");
  }
  void TearDown() override { workAreas().closeAll(); }

  // Every tag equals a scan of the table, as a fresh opening reads them (with the bag `bag` too).
  std::string indexAsOpened(const std::string& bag = "") {
    workAreas().closeAll();
    WorkArea& w = workAreas().use(table_, {});
    if (!bag.empty()) w.addBag(bag);
    std::string differs = compareOrdersWithScan(w);
    workAreas().closeAll();
    return differs;
  }

  TempDir dir_;
  std::string table_;
};

// Another engine reads a bag's tags at its opening only, and our writers take up a new tag only in
// a write that moves an entry of a tag they know: a shared INDEX ON into the structural index, or
// into a bag of another name that another process has open, is refused while another process has
// the table open, and changes nothing; alone it goes on.
TEST_F(SharedIndexBuildTest, ASharedIndexOnIntoABagOthersMayHaveOpenWaitsForTheTableToBeAlone) {
  const std::string second = dir_.file("inny.cdx");
  for (const std::string& bag : {std::string(), second}) {
    SCOPED_TRACE(bag.empty() ? "structural index" : "bag of another name");
    if (!bag.empty()) makeSixKeyedRecords(table_, "key", bag);
    const std::string cdx = bag.empty() ? dir_.file("zas.cdx") : bag;
    Child other([&](int up, int down) {
      WorkArea& w = workAreas().use(table_, sharedUse());
      if (!bag.empty()) w.addBag(bag);
      sendLine(up, "open");
      readLineFrom(down);
      workAreas().closeAll();
      return 0;
    });
    ASSERT_EQ(readLineWithin(other.fromChild(), kWait), "open");
    const std::string before = readFile(cdx);
    WorkArea& w = workAreas().use(table_, sharedUse());
    if (!bag.empty()) w.addBag(bag);
    for (const char* tag : {"NOWY", "KEY"}) {  // a new tag, and one made again
      SCOPED_TRACE(tag);
      try {
        w.createTag(bag, tag, "id+key");
        ADD_FAILURE() << "made while another process has the table open";
      } catch (const Error& e) {
        EXPECT_EQ(e.cause(), ErrorCause::ExclusiveNeeded) << e.what();
      }
    }
    EXPECT_TRUE(readFile(cdx) == before);
    other.send("end");
    EXPECT_EQ(other.wait(), 0);
    w.createTag(bag, "NOWY", "id+key");
    EXPECT_EQ(indexAsOpened(bag), "");
  }
}

// Another engine makes a tag NOWY on the key, straight in the index file under its write lock,
// while this process opens the table: after the opening read the file's size, before it read the
// tag directory.
TEST_F(SharedIndexBuildTest, ATagMadeElsewhereDuringAnOpeningIsReadWhole) {
  const std::string cdx = dir_.file("zas.cdx");
  Child maker([&](int up, int down) {
    if (readLineFrom(down) != "go") return 1;
    auto bag = CdxBag::open(cdx, File::Access::ReadWrite, {}, true);
    if (!bag->lockFile(true)) return 2;
    bag->refresh();
    TagInfo info;
    info.name = "NOWY";
    info.keyExpr = "key";
    info.keyLen = 8;
    KeyBatch keys(8, ' ');
    for (uint32_t r = 1; r <= 6; ++r) keys.add("k" + std::to_string(r) + "      ", r);
    bag->addTag(info, keys);
    bag->flush();
    bag->unlockFile();
    sendLine(up, "done");
    return 0;
  });
  bool made = false;
  CdxBag::setDirectorySeam([&](const std::string& path) {
    if (made || path != cdx) return;
    made = true;
    maker.send("go");
    EXPECT_EQ(readLineWithin(maker.fromChild(), kWait), "done");
  });
  try {
    WorkArea& w = workAreas().use(table_, sharedUse());
    EXPECT_GT(w.orderByName("NOWY"), 0);
    EXPECT_EQ(compareOrdersWithScan(w), "");
  } catch (const Error& e) {
    ADD_FAILURE() << e.what();
  }
  CdxBag::setDirectorySeam({});
  EXPECT_TRUE(made);
  EXPECT_EQ(maker.wait(), 0);
}

// A key change whose index pages could not be written leaves the table's mark and the index's
// witness on; the same process's REINDEX rebuilds every tag, and so takes them off.
TEST_F(SharedIndexBuildTest, ARebuildAfterAWriteOfThisProcessThatFailedHalfWayTakesItsFlagsOff) {
  const std::string cdx = dir_.file("zas.cdx");
  auto flagged = [&] { return readFile(table_).at(14) != 0 || readFile(cdx).at(1023) != 0; };
  WorkArea& w = workAreas().use(table_, sharedUse());
  bool failed = false;
  File::setWriteFault([&](const std::string& path, uint64_t off, size_t) {
    if (path != cdx || off < kCdxHeaderSize || failed) return 0;  // the header and the witness go
    failed = true;
    return 5;  // EIO
  });
  w.goTo(2);
  ASSERT_TRUE(w.lockCurrent());
  w.put(1, Value::text("nowy"));
  EXPECT_THROW(w.commit(), Error);
  File::setWriteFault({});
  ASSERT_TRUE(failed);
  ASSERT_TRUE(flagged());
  w.discardChanges();
  w.unlockAll();

  w.reindex();
  EXPECT_FALSE(flagged());
  w.goTo(3);
  ASSERT_TRUE(w.lockCurrent());
  w.put(1, Value::text("potem"));
  EXPECT_NO_THROW(w.commit());
  w.unlockAll();
  workAreas().closeAll();
  WorkArea& next = workAreas().use(table_, sharedUse());
  EXPECT_FALSE(next.indexesStale());
  EXPECT_EQ(compareOrdersWithScan(next), "");
}

// Another engine as it uses an index: the offsets of the tag headers are read once, at its opening;
// each later use reads the tag's root from its header at that offset.
class EngineKeepingTagOffsets {
 public:
  explicit EngineKeepingTagOffsets(const std::string& cdx) : cdx_(cdx) {
    auto bag = CdxBag::open(cdx, File::Access::ReadOnly);
    for (const TagInfo& info : bag->tagInfos()) offsets_[info.name] = bag->find(info.name)->headerOffset();
  }
  // What the header at the kept offset of tag `name` says: its key expression ("" when unreadable).
  std::string keyAt(const std::string& name) {
    CdxPager pager(File::open(cdx_, File::Access::ReadOnly));
    std::array<uint8_t, kCdxHeaderSize> bytes;
    try {
      pager.readHeader(offsets_.at(name), bytes);
      return TagHeader::decode(bytes, pager.where(offsets_.at(name))).keyExpr;
    } catch (const Error&) {
      return "";
    }
  }
  // A key change of record `recno` in tag `name`, through the kept offset, under the index's lock.
  void moveKey(const std::string& name, const TagInfo& info, const std::string& from, const std::string& to,
               uint32_t recno) {
    CdxPager pager(File::open(cdx_));
    ASSERT_TRUE(pager.file().lockRangeWaiting(kIndexFileLock.offset, kIndexFileLock.length));
    pager.writeLockTaken();
    try {
      CdxTag tag(pager, offsets_.at(name), info);
      EXPECT_TRUE(tag.remove(from, recno));
      tag.insert(to, recno);
      pager.flush();
    } catch (const Error& e) {
      ADD_FAILURE() << e.what();
    }
    pager.file().unlockRange(kIndexFileLock.offset, kIndexFileLock.length);
  }
  const std::map<std::string, uint32_t>& offsets() const { return offsets_; }

 private:
  std::string cdx_;
  std::map<std::string, uint32_t> offsets_;
};

TEST_F(SharedIndexBuildTest, ASharedRebuildKeepsTheTagHeadersWhereAnotherEngineReadThem) {
  const std::string cdx = dir_.file("zas.cdx");
  for (const int rebuilds : {1, 2}) {
    SCOPED_TRACE(std::to_string(rebuilds) + " rebuilds");
    makeSixKeyedRecords(table_, "key");
    EngineKeepingTagOffsets engine(cdx);
    WorkArea& w = workAreas().use(table_, sharedUse());
    const TagInfo keyTag = *w.orderInfo(w.orderByName("KEY"));
    for (int i = 0; i < rebuilds; ++i) w.reindex();
    workAreas().closeAll();
    // The engine changes record 2's key: the record, then the tag through its kept offset.
    {
      File dbf = File::open(table_);
      std::array<uint8_t, 12> head;
      dbf.readExact(0, head.data(), head.size());
      const uint64_t at = (head[8] | head[9] << 8) + (head[10] | head[11] << 8) + 1 + 6;
      dbf.writeExact(at, "zmiana  ", 8);
    }
    engine.moveKey("KEY", keyTag, "k2      ", "zmiana  ", 2);

    auto bag = CdxBag::open(cdx, File::Access::ReadOnly);
    for (const auto& [name, offset] : engine.offsets()) {
      SCOPED_TRACE(name);
      ASSERT_NE(bag->find(name), nullptr);
      EXPECT_EQ(bag->find(name)->headerOffset(), offset);
      EXPECT_EQ(engine.keyAt(name), bag->find(name)->info().keyExpr);
    }
    bag.reset();
    EXPECT_EQ(indexAsOpened(), "");
  }
}

}  // namespace
}  // namespace rt::db
