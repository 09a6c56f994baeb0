// A tag other processes would not maintain is not made, and a tag's expression that fails names its
// index file: in shared use a tag goes into a second bag only while no other opening has the table
// open, unless this opening made the bag; a FOR condition damaged on the disk into text that does
// not parse stops the opening, naming the bag; a key or FOR condition that fails while keys are
// made (INDEX ON, a write, an append after a damage the opening's look at a blank record missed)
// names the bag.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/file.h"
#include "runtime/db/table_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::makeSixKeyedRecords;
using testing::readFile;
using testing::sharedUse;
using testing::TempDir;

class TagFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    registerTableFunctions();
  }
  void TearDown() override {
    try {
      workAreas().closeAll();
    } catch (const Error&) {
    }
  }
  // The table opened shared once more, in another area, with the bag `bag` when given.
  static WorkArea& openedElsewhere(const std::string& table, const std::string& bag) {
    UseOptions o = sharedUse();
    o.alias = "INNY";
    WorkArea& other = workAreas().use(table, o);
    if (!bag.empty()) other.addBag(bag);
    return other;
  }
  static CreateTagOptions withFor(const std::string& condition) {
    CreateTagOptions o;
    o.forText = condition;
    return o;
  }
};

TEST_F(TagFaultsTest, ATagOthersWouldNotMaintainIsRefusedAndAFailingExpressionNamesItsBag) {
  // zas.dbf (ID, KEY; records r1..r6, keys k1..k6) with the tags KEY and ID in the bag inny.cdx.
  struct Case {
    const char* what;
    std::function<void(const std::string& table, const std::string& bag)> act;
    bool fails;
    std::optional<ErrorKind> kind;  // none: any
    bool namesBag;                  // else the table
  };
  const Case cases[] = {
      {"a tag into a second bag another opening has open",
       [](const std::string& table, const std::string& bag) {
         openedElsewhere(table, bag);
         WorkArea& w = workAreas().use(table, sharedUse());
         w.addBag(bag);
         w.createTag(bag, "NOWY", "id+key");
       },
       true, ErrorKind::Lock, false},
      {"a tag into a second bag while another opening has the table alone open",
       [](const std::string& table, const std::string& bag) {
         openedElsewhere(table, "");
         workAreas().use(table, sharedUse()).createTag(bag, "NOWY", "id+key");
       },
       true, ErrorKind::Lock, false},
      {"a second tag into a bag this opening made, the table open elsewhere",
       [](const std::string& table, const std::string& bag) {
         openedElsewhere(table, "");
         WorkArea& w = workAreas().use(table, sharedUse());
         const std::string made = File::directoryOf(bag) + "/nowy.cdx";
         w.createTag(made, "JEDEN", "key");
         w.createTag(made, "DWA", "id");
       },
       false, std::nullopt, false},
      {"a FOR condition damaged on the disk into text that does not parse",
       [](const std::string& table, const std::string& bag) {
         workAreas().use(table, {}).createTag(bag, "WYBOR", "key", withFor("id > 'r2'"));
         workAreas().closeAll();
         std::string bytes = readFile(bag);
         const size_t at = bytes.find("id > 'r2'");
         ASSERT_NE(at, std::string::npos);
         bytes[at + 3] = '(';
         std::ofstream(bag, std::ios::binary | std::ios::trunc) << bytes;
         workAreas().use(table, sharedUse()).addBag(bag);
       },
       true, ErrorKind::Corrupt, true},
      {"a FOR condition damaged into a call of no function, behind what the opening evaluates",
       [](const std::string& table, const std::string& bag) {
         const std::string condition = "id > 'r2' .AND. LEFT(key, 1) = 'k'";
         workAreas().use(table, {}).createTag(bag, "WYBOR", "key", withFor(condition));
         workAreas().closeAll();
         std::string bytes = readFile(bag);
         const size_t at = bytes.find(condition);
         ASSERT_NE(at, std::string::npos);
         bytes[at + condition.find('T')] = ' ';  // LEF (key, 1): a blank record never gets there
         std::ofstream(bag, std::ios::binary | std::ios::trunc) << bytes;
         WorkArea& w = workAreas().use(table, sharedUse());
         w.addBag(bag);
         w.append({{0, Value::text("r7")}, {1, Value::text("k7")}});
       },
       true, ErrorKind::NoFunction, true},
      {"a key failing on a record while INDEX ON gathers",
       [](const std::string& table, const std::string& bag) {
         WorkArea& w = workAreas().use(table, {});
         w.addBag(bag);
         w.createTag(bag, "ZLY", "id + IIF(RECNO() = 3, 1, '')");
       },
       true, std::nullopt, true},
      {"a FOR condition failing on a record's write",
       [](const std::string& table, const std::string& bag) {
         WorkArea& w = workAreas().use(table, sharedUse());
         w.addBag(bag);
         w.createTag(bag, "ZLY", "key", withFor("IIF(key = 'zmiana', key + 1 > 0, .T.)"));
         w.goTo(1);
         ASSERT_TRUE(w.lockCurrent());
         w.put(1, Value::text("zmiana"));
         w.commit();
       },
       true, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string table = dir.file("zas.dbf"), bag = dir.file("inny.cdx");
    makeSixKeyedRecords(table, "key", bag);
    const std::string before = readFile(bag);
    try {
      c.act(table, bag);
      EXPECT_FALSE(c.fails) << "no error";
    } catch (const Error& e) {
      ASSERT_TRUE(c.fails) << e.what();
      if (c.kind) {
        EXPECT_EQ(e.kind(), *c.kind) << e.what();
      }
      EXPECT_EQ(e.file(), c.namesBag ? bag : table) << e.what();
      if (e.kind() == ErrorKind::Lock) {
        EXPECT_EQ(e.cause(), ErrorCause::ExclusiveNeeded) << e.what();
        EXPECT_TRUE(readFile(bag) == before) << "the bag changed";
      }
    }
    TearDown();
  }
}

}  // namespace
}  // namespace rt::db
