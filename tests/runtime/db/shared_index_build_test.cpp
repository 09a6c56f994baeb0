// Building an index in shared use beside other processes: INDEX ON gathers its keys under the
// index's write lock, so no write of another process falls between the gathering and the new
// tag.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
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

  // Every tag equals a scan of the table, as a fresh opening reads them.
  std::string indexAsOpened() {
    workAreas().closeAll();
    WorkArea& w = workAreas().use(table_, {});
    std::string differs = compareOrdersWithScan(w);
    workAreas().closeAll();
    return differs;
  }

  TempDir dir_;
  std::string table_;
};

// Another process's write: tried when told ("write"), and once more when told ("again") if it was
// refused meanwhile; each answered with "done" or "refused".
using Write = std::function<bool(WorkArea&)>;

int writeWhenTold(const std::string& table, const Write& write, int up, int down) {
  WorkArea& w = workAreas().use(table, sharedUse());
  sendLine(up, "open");
  bool done = false;
  for (std::string line = readLineFrom(down); line == "write" || line == "again"; line = readLineFrom(down)) {
    if (!done) try {
        done = write(w);
      } catch (const Error&) {
        done = false;
      }
    sendLine(up, done ? "done" : "refused");
  }
  workAreas().closeAll();
  return done ? 0 : 1;
}

TEST_F(SharedIndexBuildTest, AWriteOfAnotherProcessDuringTheGatheringOfIndexOnReachesTheNewTag) {
  const Write append = [](WorkArea& w) { return w.append({{0, Value::text("r7")}, {1, Value::text("k7")}}); };
  const Write keyChange = [](WorkArea& w) {
    w.goTo(1);
    if (!w.lockCurrent()) return false;
    w.put(1, Value::text("zmiana"));
    w.commit();
    return true;
  };
  // The write comes when the third record has been gathered, or (0) before the INDEX ON begins,
  // after this process read the record count.
  const struct {
    const char* name;
    Write write;
    const char* key;
    uint64_t atRecord;
  } writes[] = {
      {"append", append, "key+id", 3},
      {"key change", keyChange, "key+id", 3},
      {"append, key by expression", append, "UPPER(key)+id", 3},
      {"append before, key by expression", append, "UPPER(key)+id", 0},
  };
  for (const auto& c : writes) {
    SCOPED_TRACE(c.name);
    makeSixKeyedRecords(table_, "key");
    Child writer([&](int up, int down) { return writeWhenTold(table_, c.write, up, down); });
    ASSERT_EQ(readLineWithin(writer.fromChild(), kWait), "open");
    WorkArea& w = workAreas().use(table_, sharedUse());
    CreateTagOptions options;
    options.every = 1;
    auto write = [&] {
      writer.send("write");
      EXPECT_NE(readLineWithin(writer.fromChild(), kWait), "");
    };
    options.progress = [&](uint64_t done) {
      if (c.atRecord && done == c.atRecord) write();
    };
    if (!c.atRecord) write();
    w.createTag("", "NOWY", c.key, options);
    writer.send("again");
    EXPECT_EQ(readLineWithin(writer.fromChild(), kWait), "done");
    writer.send("end");
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_EQ(indexAsOpened(), "");
  }
}

}  // namespace
}  // namespace rt::db
