// Memos a power cut did not keep whole: a memo file that ends before or inside a record's memo
// (its header, with its next free block, kept). Such a memo reads as empty, told once; a new text
// for it saves, past the lost blocks; and what the table remembers of the lost memos follows the
// records (a memo typed again stays, PACK and ZAP number the records anew).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/db/damage_notice.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/field_codec.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

constexpr size_t kNr = 0, kMemo = 1;
constexpr uint64_t kBlock = 64;

class LostMemo : public ::testing::Test {
 protected:
  void SetUp() override {
    DbfTable::create(path, {{"NR", 'C', 5, 0}, {"UW", 'M', 10, 0}});
    setDamageNotice([this](const std::string& text) { told.push_back(text); });
  }
  void TearDown() override { setDamageNotice({}); }

  // Records 1..n with the memos given, written in the order given by `order` (record numbers).
  void write(const std::vector<std::string>& memos, const std::vector<uint32_t>& order) {
    auto t = DbfTable::open(path, {});
    for (size_t i = 0; i < memos.size(); ++i) {
      ASSERT_TRUE(t->append());
      t->put(kNr, Value::text("    " + std::to_string(i + 1)));
    }
    for (uint32_t n : order) {
      t->goTo(n);
      t->put(kMemo, Value::text(memos[n - 1]));
    }
    t->close();
  }
  std::unique_ptr<DbfTable> open(bool shared) { return DbfTable::open(path, {.shared = shared}); }
  static uint32_t blockOf(DbfTable& t, uint32_t n) {
    t.goTo(n);
    return readMemoBlock(t.field(kMemo), t.recordBytes());
  }
  // The memo file as a power cut leaves it when the growth from `block` on never reached the disk.
  void cutMemoFileAt(uint32_t block) { std::filesystem::resize_file(memoPath, block * kBlock); }
  std::string memoOf(uint32_t n) {
    auto t = open(false);
    t->goTo(n);
    return t->get(kMemo).str();
  }
  // Changes record n's number field in a table (its record lock taken in shared use).
  static void changeNumber(DbfTable& t, uint32_t n, const std::string& nr) {
    t.goTo(n);
    if (t.shared()) {
      ASSERT_TRUE(t.lockRecord(n));
      t.reload();
    }
    t.put(kNr, Value::text(nr));
    t.flush();
    if (t.shared()) t.unlockRecord(n);
  }

  testing::TempDir dir;
  std::string path = dir.file("m.dbf"), memoPath = dir.file("m.fpt");
  std::vector<std::string> told;
};

// A memo whose first blocks reached the disk and whose last ones did not reads as empty with the
// notice, like one whose blocks were all lost; a new text for it saves, after the blocks the
// header counted, and the other memos stay whole.
TEST_F(LostMemo, AMemoCutInsideTheFileReadsEmptyIsToldOnceAndANewTextSaves) {
  const std::string longText(300, 'x');
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    std::filesystem::remove(path);
    std::filesystem::remove(memoPath);
    told.clear();
    SetUp();
    write({"pierwsza", longText}, {1, 2});
    uint32_t cutBlock = 0;
    {
      auto t = open(false);
      cutBlock = blockOf(*t, 2);
    }
    const uint32_t nextFree = cutBlock + 5;  // 8 + 300 bytes in blocks of 64
    ASSERT_EQ(std::filesystem::file_size(memoPath), nextFree * kBlock);
    cutMemoFileAt(cutBlock + 2);
    auto t = open(shared);
    t->goTo(2);
    EXPECT_EQ(t->get(kMemo).str(), "");
    EXPECT_EQ(t->get(kMemo).str(), "");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Zbio`r m.dbf, rekord 2, pole UW: uszkodzona notatka.");
    if (shared) {
      ASSERT_TRUE(t->lockRecord(2));
    }
    t->put(kMemo, Value::text("nowa notatka"));
    t->commit();
    EXPECT_GE(blockOf(*t, 2), nextFree) << "the lost blocks are not given to the new memo";
    t->close();
    EXPECT_EQ(memoOf(1), "pierwsza");
    EXPECT_EQ(memoOf(2), "nowa notatka");
    EXPECT_EQ(told.size(), 1u);
  }
}

// Memos lost whole keep reading as lost after a new memo is written: the blocks they point to are
// not handed to it.
TEST_F(LostMemo, ANewMemoDoesNotTakeTheBlocksOfMemosLostAtTheEnd) {
  write({"pierwsza", "druga", "trzecia"}, {1, 2, 3});
  uint32_t second = 0;
  {
    auto t = open(false);
    second = blockOf(*t, 2);
    ASSERT_EQ(blockOf(*t, 3), second + 1);
  }
  cutMemoFileAt(second);
  {
    auto t = open(true);
    t->goTo(1);
    ASSERT_TRUE(t->lockRecord(1));
    t->put(kMemo, Value::text("zmieniona"));
    t->commit();
  }
  // The gap before the new memo reads as zeros: empty memos.
  EXPECT_EQ(memoOf(1), "zmieniona");
  EXPECT_EQ(memoOf(2), "");
  EXPECT_EQ(memoOf(3), "");
}

// A lost memo typed again stays through the record's later changes, whoever typed it: here, or
// on another workstation after this one was told of the loss.
TEST_F(LostMemo, AMemoTypedAgainAfterItsLossSurvivesTheRecordsNextChange) {
  struct Case {
    const char* name;
    bool shared;
    bool typedElsewhere;
  };
  for (const Case& c : {Case{"exclusive", false, false}, Case{"shared", true, false},
                        Case{"typed on another workstation", true, true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    std::filesystem::remove(memoPath);
    SetUp();
    write({"pierwsza", "druga"}, {1, 2});
    {
      auto t = open(false);
      cutMemoFileAt(blockOf(*t, 2));
    }
    auto t = open(c.shared);
    t->goTo(2);
    ASSERT_EQ(t->get(kMemo).str(), "");
    auto typist = c.typedElsewhere ? open(true) : nullptr;
    DbfTable& other = typist ? *typist : *t;
    other.goTo(2);
    if (c.shared) {
      ASSERT_TRUE(other.lockRecord(2));
    }
    other.put(kMemo, Value::text("napisana od nowa"));
    other.commit();
    if (c.shared) other.unlockRecord(2);
    changeNumber(*t, 2, "  777");
    changeNumber(*t, 2, "  778");
    t->close();
    if (typist) typist->close();
    EXPECT_EQ(memoOf(2), "napisana od nowa");
  }
}

// PACK and ZAP number the records anew: a lost memo told of before them does not follow its
// number to another record. PACK copies a lost memo of a record it keeps as the empty memo it
// reads as.
TEST_F(LostMemo, PackAndZapLeaveNoLostMemoToTheRecordsThatTakeItsNumber) {
  enum class Then { PackDeleted, PackKept, Zap };
  for (Then then : {Then::PackDeleted, Then::PackKept, Then::Zap}) {
    SCOPED_TRACE(then == Then::PackDeleted ? "pack, lost record deleted" : then == Then::PackKept ? "pack, lost record kept" : "zap");
    std::filesystem::remove(path);
    std::filesystem::remove(memoPath);
    SetUp();
    write({"pierwsza", "druga", "trzecia"}, {1, 3, 2});  // record 2's memo last in the file
    {
      auto t = open(false);
      cutMemoFileAt(blockOf(*t, 2));
    }
    auto t = open(false);
    t->goTo(2);
    ASSERT_EQ(t->get(kMemo).str(), "");
    if (then == Then::PackDeleted) t->setDeleted(true);
    if (then == Then::Zap) {
      t->zap();
      for (const char* memo : {"nowa pierwsza", "nowa druga"}) {
        ASSERT_TRUE(t->append());
        t->put(kMemo, Value::text(memo));
      }
      t->commit();
    } else {
      t->pack();
    }
    const uint32_t renumbered = then == Then::PackDeleted ? 2 : 3;  // the record holding "trzecia"
    changeNumber(*t, 2, "  222");
    if (then != Then::Zap) changeNumber(*t, renumbered, "  333");
    t->close();
    if (then == Then::Zap) {
      EXPECT_EQ(memoOf(2), "nowa druga");
    } else {
      EXPECT_EQ(memoOf(1), "pierwsza");
      EXPECT_EQ(memoOf(renumbered), "trzecia");
      if (then == Then::PackKept) {
        EXPECT_EQ(memoOf(2), "");
      }
    }
  }
}

}  // namespace
}  // namespace rt::db
