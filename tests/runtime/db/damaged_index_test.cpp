// Index files damaged on the disk: a free list whose head points where no free page lies gives no
// page in use to a split; a tag expression damaged into a call of a function no engine has is a
// damaged index at the opening, naming it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/table_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/index_pages.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::compareOrdersWithScan;
using testing::indexPages;
using testing::readFile;
using testing::TempDir;

// SetUp registers both function sets because opening an index evaluates its tag expressions,
// UPPER(key) and !DELETED().
class DamagedIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    registerTableFunctions();
  }
  // Closing every work area after each test releases the table and index files, so TempDir can
  // remove them.
  void TearDown() override { workAreas().closeAll(); }

  // Builds a fresh table with 40 records and two tags in t.cdx. Removing the old t.cdx first makes
  // createTag start a new index file. closeAll writes everything to disk before a case damages the
  // bytes.
  void makeTable() {
    std::filesystem::remove(cdx_);
    DbfTable::create(table_, {{"ID", 'C', 6, 0}, {"KEY", 'C', 30, 0}});
    WorkArea& w = workAreas().use(table_, {});
    for (int i = 1; i <= 40; ++i) w.append({{0, Value::text("r" + std::to_string(i))}, {1, Value::text("k" + std::to_string(i))}});
    w.createTag("", "KEY", "UPPER(key)");
    CreateTagOptions live;
    live.forText = "!DELETED()";
    w.createTag("", "ID", "id", live);
    workAreas().closeAll();
  }
  // Opening with in|out overwrites bytes in place without truncating the file.
  void patch(uint64_t at, const std::string& bytes) {
    std::fstream f(cdx_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    f.write(bytes.data(), std::streamsize(bytes.size()));
  }
  // The expression text is stored literally in the file, so replacing its first occurrence changes
  // the tag's expression. A failed ASSERT here returns from this helper only.
  void replace(const std::string& from, const std::string& to) {
    const size_t at = readFile(cdx_).find(from);
    ASSERT_NE(at, std::string::npos) << from;
    patch(at, to);
  }
  // Little-endian: 0x12345678 becomes the bytes 78 56 34 12.
  static std::string le32(uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
  }
  uint32_t tagHeader(const char* name) {
    auto bag = CdxBag::open(cdx_, File::Access::ReadOnly);
    return bag->find(name)->headerOffset();
  }
  // Builds the value from the first three bytes of the tag header as a little-endian number. The
  // fourth byte is not read.
  uint32_t rootOf(const char* name) {
    const std::string bytes = readFile(cdx_);
    const uint32_t at = tagHeader(name);
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16;
  }

  // dir_ is declared before table_ and cdx_, so it exists when their initializers call dir_.file.
  TempDir dir_;
  std::string table_ = dir_.file("t.dbf"), cdx_ = dir_.file("t.cdx");
};

TEST_F(DamagedIndexTest, ADamagedIndexGivesNoPageInUseAndAnUnknownFunctionIsReportedAtTheOpening) {
  enum class Then { Writes, OpeningFails };
  const struct {
    const char* name;
    std::function<void()> damage;
    Then then;
  } cases[] = {
      {"free list head on a tag's root", [this] { patch(4, le32(rootOf("KEY"))); }, Then::Writes},
      {"free list head on a tag header", [this] { patch(4, le32(tagHeader("ID"))); }, Then::Writes},
      {"free list head past the end", [this] { patch(4, le32(512 * 4000)); }, Then::Writes},
      {"free list head inside the file header", [this] { patch(4, le32(512)); }, Then::Writes},
      {"key calling an unknown function", [this] { replace("UPPER(key)", "UPPEX(key)"); },
       Then::OpeningFails},
      {"FOR calling an unknown function", [this] { replace("!DELETED()", "!DELETEX()"); },
       Then::OpeningFails},
  };
  // Each case starts from a freshly built table, so damage never carries over from one case to the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeTable();
    c.damage();
    try {
      WorkArea& w = workAreas().use(table_, {});
      EXPECT_EQ(c.then, Then::Writes) << "opened";
      // 100 records with long keys force page splits. A split must take new pages, not a page the
      // damaged free list points at while it is still in use.
      for (int i = 41; i <= 140; ++i)  // enough to split every tag's pages
        w.append({{0, Value::text("n" + std::to_string(i))}, {1, Value::text(std::string(25, 'a') + std::to_string(i))}});
      workAreas().closeAll();
      // After writing, the page walk must find no page fault, and each order must agree with a
      // plain table scan.
      EXPECT_EQ(indexPages(cdx_).fault, "");
      WorkArea& again = workAreas().use(table_, {});
      EXPECT_EQ(compareOrdersWithScan(again), "");
    } catch (const Error& e) {
      EXPECT_EQ(c.then, Then::OpeningFails) << e.what();
      EXPECT_EQ(e.kind(), ErrorKind::Corrupt) << e.what();
      EXPECT_EQ(e.file(), cdx_);
    }
    // Also runs after a caught error, so makeTable can delete t.cdx for the next case.
    workAreas().closeAll();
  }
}

}  // namespace
}  // namespace rt::db
