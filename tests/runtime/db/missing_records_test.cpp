// A table whose header counts records its file lost at the end (a power cut kept the header's new
// count and not the appended records): it opens at the count its size gives, its index flagged
// for the rebuild, its header mended and the user told once. A file that ends inside a record is
// refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/damage_notice.h"
#include "runtime/db/file.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "tests/support/power_cut_disk.h"

namespace rt::db {
namespace {

using testing::compareOrdersWithScan;
using testing::makeSixKeyedRecords;
using testing::sharedUse;
using testing::TempDir;

constexpr uint32_t kHeaderLen = 32 + 2 * 32 + 1, kRecordLen = 1 + 6 + 8;

uint32_t countInHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t b[8] = {};
  in.read(reinterpret_cast<char*>(b), 8);
  return uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
}

// Six records counted; the file cut to `size` bytes (its end-of-file byte `eof`, when given).
void cutTable(const std::string& path, uint64_t size, int eof = -1) {
  makeSixKeyedRecords(path, "key");
  std::filesystem::resize_file(path, size);
  if (eof >= 0) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(size - 1)).put(char(eof));
  }
}

// A table of one field without an index, six records counted and four left in the file; its size.
uint64_t sixPlainRecordsCutToFour(const std::string& path) {
  DbfTable::create(path, {{"ID", 'C', 6, 0}});
  WorkArea& alone = workAreas().use(path, {});
  for (int i = 1; i <= 6; ++i) {
    alone.append();
    alone.put(0, Value::text("r" + std::to_string(i)));
  }
  workAreas().closeAll();
  const uint64_t size = 32 + 32 + 1 + 4 * (1 + 6);
  std::filesystem::resize_file(path, size);
  return size;
}

class MissingRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    setDamageNotice([this](const std::string& text) { told_.push_back(text); });
  }
  void TearDown() override {
    workAreas().closeAll();
    setDamageNotice({});
  }
  std::vector<std::string> told_;
};

struct Shortfall {
  const char* name;
  uint32_t recordsLeft;
  int byteAfter;  // the byte the file holds past its last whole record; -1: none
  bool shared;
};

TEST_F(MissingRecordsTest, ATableThatLostWholeRecordsOpensFlaggedAndMendedAndTellsOnce) {
  const Shortfall cases[] = {
      {"two records lost, end-of-file byte kept, shared", 4, 0x1A, true},
      {"two records lost, no end-of-file byte, shared", 4, -1, true},
      {"one record lost, end-of-file byte kept, exclusive", 5, 0x1A, false},
      {"one record lost but its first byte, shared", 5, ' ', true},
      {"every record lost, exclusive", 0, -1, false},
  };
  for (const Shortfall& c : cases) {
    SCOPED_TRACE(c.name);
    told_.clear();
    TempDir dir;
    const std::string path = dir.file("nieobec.dbf");
    const uint64_t size = kHeaderLen + uint64_t(c.recordsLeft) * kRecordLen;
    cutTable(path, size + (c.byteAfter >= 0 ? 1 : 0), c.byteAfter);
    UseOptions use;
    use.shared = c.shared;
    WorkArea& w = workAreas().use(path, use);
    EXPECT_EQ(w.table().recCount(), c.recordsLeft);
    EXPECT_TRUE(w.indexesStale());
    EXPECT_EQ(countInHeader(path), c.recordsLeft);
    EXPECT_EQ(testing::readFile(path).substr(size), "\x1A");
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_NE(told_[0].find("nieobec.dbf"), std::string::npos) << told_[0];
    EXPECT_NE(told_[0].find("(" + std::to_string(6 - c.recordsLeft) + ")"), std::string::npos) << told_[0];
    workAreas().closeAll();
    // The rebuild the program runs on a flagged index, then openings as any other.
    WorkArea& alone = workAreas().use(path, {});
    EXPECT_TRUE(alone.indexesStale());
    alone.reindex();
    EXPECT_FALSE(alone.indexesStale());
    EXPECT_EQ(compareOrdersWithScan(alone), "");
    alone.append();
    alone.put(0, Value::text("r7"));
    workAreas().closeAll();
    WorkArea& again = workAreas().use(path, sharedUse());
    EXPECT_FALSE(again.indexesStale());
    EXPECT_EQ(again.table().recCount(), c.recordsLeft + 1);
    EXPECT_EQ(told_.size(), 1u);
    workAreas().closeAll();
  }
}

TEST_F(MissingRecordsTest, AReadOnlyOpeningReadsTheRecordsThereAndWritesNothing) {
  TempDir dir;
  const std::string path = dir.file("t.dbf");
  cutTable(path, kHeaderLen + 3 * kRecordLen);
  const std::string before = testing::readFile(path);
  UseOptions use;
  use.shared = true;
  use.readOnly = true;
  WorkArea& w = workAreas().use(path, use);
  EXPECT_EQ(w.table().recCount(), 3u);
  w.goTo(3);
  EXPECT_EQ(w.get(0).str(), "r3    ");
  workAreas().closeAll();
  EXPECT_EQ(testing::readFile(path), before);
}

TEST_F(MissingRecordsTest, AFileThatEndsInsideARecordIsRefusedAsBefore) {
  const struct {
    const char* name;
    uint64_t size;
    int lastByte;
  } cases[] = {
      {"three bytes into a record", kHeaderLen + 4 * kRecordLen + 3, -1},
      {"two bytes past a record", kHeaderLen + 4 * kRecordLen + 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    cutTable(path, c.size, c.lastByte);
    try {
      workAreas().use(path, sharedUse());
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
    }
    EXPECT_EQ(countInHeader(path), 6u);
    EXPECT_TRUE(told_.empty());
    workAreas().closeAll();
  }
}

// An opening that could not take the header lock to mend the table (another workstation had it)
// reads the count again: after another opening mended the table and appended, its append takes
// the next record, not that one's; when no one has mended it since, its append mends it first.
TEST_F(MissingRecordsTest, AnOpeningThatCouldNotMendTheTableAppendsPastWhatOthersAppendedSince) {
  for (const bool mendedElsewhere : {true, false}) {
    SCOPED_TRACE(mendedElsewhere ? "mended and appended to by another opening" : "mended by no one since");
    told_.clear();
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    sixPlainRecordsCutToFour(path);

    File::setFault([](const File::Point& p) {
      return p.call == File::Call::Lock && p.lock == File::LockKind::Header ? EAGAIN : 0;
    });
    UseOptions use = sharedUse();
    use.alias = "FIRST";
    WorkArea& first = workAreas().use(path, use);
    File::setFault({});
    EXPECT_EQ(first.table().recCount(), 4u);
    EXPECT_EQ(countInHeader(path), 6u);
    EXPECT_TRUE(told_.empty());
    if (mendedElsewhere) {
      use.alias = "SECOND";
      WorkArea& second = workAreas().use(path, use);
      EXPECT_EQ(countInHeader(path), 4u);
      ASSERT_TRUE(second.append());
      second.put(0, Value::text("second"));
      second.commit();
    }
    ASSERT_TRUE(first.append());
    first.put(0, Value::text("first"));
    first.commit();
    workAreas().closeAll();

    const uint32_t records = mendedElsewhere ? 6 : 5;
    EXPECT_EQ(countInHeader(path), records);
    WorkArea& again = workAreas().use(path, {});
    ASSERT_EQ(again.table().recCount(), records);
    again.goTo(records);
    EXPECT_EQ(again.get(0).str(), "first ");
    if (mendedElsewhere) {
      again.goTo(5);
      EXPECT_EQ(again.get(0).str(), "second");
    }
    EXPECT_EQ(told_.size(), 1u);
    workAreas().closeAll();
  }
}

// An append while the count still lies past the file's end (the mend's header lock held
// elsewhere, the count read again the same) is refused: it would write its record over a number
// already counted and leave the count past it. Nothing of it is written.
TEST_F(MissingRecordsTest, AnAppendIsRefusedWhileTheCountStillLiesPastTheFilesEnd) {
  TempDir dir;
  const std::string path = dir.file("t.dbf");
  const uint64_t size = sixPlainRecordsCutToFour(path);

  // The opening's mend and then the append's own try at it find the header lock held elsewhere;
  // the append's write itself would get it.
  auto refusals = std::make_shared<int>(1000);
  File::setFault([refusals](const File::Point& p) {
    return p.call == File::Call::Lock && p.lock == File::LockKind::Header && (*refusals)-- > 0 ? EAGAIN : 0;
  });
  WorkArea& w = workAreas().use(path, sharedUse());
  *refusals = 1;
  const bool appended = w.append();
  File::setFault({});
  EXPECT_FALSE(appended);
  EXPECT_EQ(countInHeader(path), 6u);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  workAreas().closeAll();
}

TEST_F(MissingRecordsTest, WhereverThePowerGoesDuringTheMendTheIndexIsFlaggedOrMatches) {
  TempDir dir;
  const std::string path = dir.file("t.dbf");
  cutTable(path, kHeaderLen + 4 * kRecordLen);
  test_support::PowerCutDisk disk(dir.path());
  workAreas().use(path, sharedUse());
  workAreas().closeAll();
  disk.stop();
  disk.forEachState([&](const test_support::PowerCutState& state) {
    SCOPED_TRACE(state.what);
    TempDir cut;
    state.writeTo(cut.path());
    WorkArea& w = workAreas().use(cut.file("t.dbf"), sharedUse());
    EXPECT_EQ(w.table().recCount(), 4u);
    if (!w.indexesStale()) {
      EXPECT_EQ(compareOrdersWithScan(w), "");
    }
    workAreas().closeAll();
  });
}

}  // namespace
}  // namespace rt::db
