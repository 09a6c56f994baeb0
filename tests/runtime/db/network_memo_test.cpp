// A memo another workstation has just written, read where this one's network client still keeps
// the memo file's old size: read (under the memo file's lock), not called lost, and kept by the
// record's next write.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/value.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/file.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::TempDir;

class NetworkMemo : public ::testing::Test {
 protected:
  void SetUp() override {
    DbfTable::create(path_, {{"NR", 'C', 5, 0}, {"UWAGI", 'M', 10, 0}});
    auto t = DbfTable::open(path_, {});
    t->append();
    t->append();
    t->close();
    File::setTreatAsNetwork(true);
  }
  void TearDown() override {
    File::setSizeKeptUntilLocked(false);
    File::setTreatAsNetwork(false);
  }
  // An opening whose client keeps the sizes of the files as it found them.
  std::unique_ptr<DbfTable> openedWithKeptSizes() {
    File::setSizeKeptUntilLocked(true);
    auto t = DbfTable::open(path_, {true, false});
    File::setSizeKeptUntilLocked(false);
    return t;
  }
  static void write(DbfTable& t, uint32_t recno, size_t field, const std::string& text) {
    t.goTo(recno);
    ASSERT_TRUE(t.lockRecord(recno));
    t.put(field, Value::text(text));
    t.commit();
    t.unlockRecord(recno);
  }

  TempDir dir_;
  const std::string path_ = dir_.file("nieobec.dbf");
};

TEST_F(NetworkMemo, AMemoWrittenElsewhereIsReadAndTheRecordsNextWriteKeepsIt) {
  auto other = DbfTable::open(path_, {true, false});
  auto mine = openedWithKeptSizes();
  write(*other, 2, 1, "uwaga z innego stanowiska");

  mine->goTo(2);
  EXPECT_EQ(mine->get(1).str(), "uwaga z innego stanowiska");
  write(*mine, 2, 0, "00008");
  other->close();
  mine->close();

  auto check = DbfTable::open(path_, {true, true});
  check->goTo(2);
  EXPECT_EQ(check->get(0).str(), "00008");
  EXPECT_EQ(check->get(1).str(), "uwaga z innego stanowiska");
}

}  // namespace
}  // namespace rt::db
