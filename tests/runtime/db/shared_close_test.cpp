// Closing a shared area after a write that did not go through: a change whose commit was refused
// because another process held the index lock is written whole or dropped, whether the areas are
// closed explicitly or at process end (with a tag keyed on an expression, evaluated then), and a
// write whose index pages failed half-way leaves the index flagged with no page written after the
// failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/cdx_bag.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::changeKeyUnderLock;
using testing::Child;
using testing::compareOrdersWithScan;
using testing::makeSixKeyedRecords;
using testing::readFile;
using testing::readLineFrom;
using testing::sendLine;
using testing::sharedUse;
using testing::TempDir;

class SharedCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    table_ = dir_.file("zas.dbf");
    index_ = dir_.file("zas.cdx");
    makeTable();
  }
  void TearDown() override { workAreas().closeAll(); }

  // Six records with a tag on an expression and one on a field, made anew over any earlier ones;
  // the tags in the structural index, or in the bag `bag` (and no structural index).
  void makeTable(const std::string& bag = "") {
    std::filesystem::remove(index_);
    makeSixKeyedRecords(table_, "upper(key)+id", bag);  // evaluated, not cut from the record
  }

  // A process holding the index file's lock as a writer does, until told to go.
  // Takes the index file's lock when told, answers "held", and holds it until told again.
  Child indexLockHolder() {
    return Child([this](int up, int down) {
      readLineFrom(down);
      File f = File::open(index_);
      if (!f.lockRange(kIndexFileLock.offset, kIndexFileLock.length)) return 1;
      sendLine(up, "held");
      readLineFrom(down);
      return 0;
    });
  }
  // The table's mark of a write in progress and the index's witness of one, as the files hold them.
  bool flagged() const {
    return readFile(table_).at(14) != 0 || readFile(index_).at(1023) != 0;
  }
  // Opened shared again: not flagged, record 2's key as given, every tag equal to a scan.
  void expectWholeWithKey(const std::string& key) {
    EXPECT_FALSE(flagged());
    WorkArea& w = workAreas().use(table_, sharedUse());
    EXPECT_FALSE(w.indexesStale());
    w.goTo(2);
    EXPECT_EQ(w.get(1).str(), key);
    EXPECT_EQ(compareOrdersWithScan(w), "");
    workAreas().closeAll();
  }

  // Opened shared: the tags are stale; after an exclusive REINDEX, whole with record 2's key.
  void expectStaleUntilRebuiltWithKey(const std::string& key) {
    EXPECT_TRUE(workAreas().use(table_, sharedUse()).indexesStale());
    workAreas().closeAll();
    workAreas().use(table_, {}).reindex();
    workAreas().closeAll();
    expectWholeWithKey(key);
  }

  TempDir dir_;
  std::string table_, index_;
};

// A child changes record 2's key and its commit is refused (another process holds the index lock);
// then it closes its areas, or ends the process with the lock still held, or ends it after the lock
// was freed. It ends well each time, and the record is never written without its keys: dropped
// while the lock is held, written whole once it is free.
TEST_F(SharedCloseTest, AChangeWhoseCommitWasRefusedIsWrittenWholeOrDroppedHoweverTheAreasClose) {
  enum class Then { CloseAll, ExitWhileHeld, ExitAfterRelease };
  struct Case {
    const char* name;
    Then then;
    const char* keyAfter;
  };
  const Case cases[] = {
      {"closed explicitly while the lock is held", Then::CloseAll, "k2      "},
      {"process end while the lock is held", Then::ExitWhileHeld, "k2      "},
      {"process end after the lock was freed", Then::ExitAfterRelease, "nowy    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(index_);
    makeTable();
    Child holder = indexLockHolder();
    std::fflush(nullptr);  // a child ending through exit() flushes its copy of the buffers
    Child writer([&](int up, int down) {
      WorkArea& w = workAreas().use(table_, sharedUse());
      sendLine(up, "open");
      readLineFrom(down);
      if (!changeKeyUnderLock(w, 2, "nowy")) return 4;
      try {
        w.commit();
        return 5;
      } catch (const Error& e) {
        if (e.kind() != ErrorKind::Lock) return 6;
      }
      sendLine(up, "refused");
      switch (c.then) {
        case Then::CloseAll:
          try {
            workAreas().closeAll();
          } catch (const Error& e) {
            if (e.kind() != ErrorKind::Lock) return 7;
          }
          return 0;
        case Then::ExitWhileHeld:
          std::exit(0);  // static destructors close the areas
        case Then::ExitAfterRelease:
          readLineFrom(down);
          std::exit(0);
      }
      return 8;
    });
    ASSERT_EQ(writer.readLine(), "open");
    holder.send("hold");
    ASSERT_EQ(holder.readLine(), "held");
    writer.send("write");
    ASSERT_EQ(writer.readLine(), "refused");
    if (c.then == Then::ExitAfterRelease) {
      holder.send("go");
      EXPECT_EQ(holder.wait(), 0);
      writer.send("go");
    }
    EXPECT_EQ(writer.wait(), 0);
    if (c.then != Then::ExitAfterRelease) {
      holder.send("go");
      EXPECT_EQ(holder.wait(), 0);
    }
    expectWholeWithKey(c.keyAfter);
  }
}

// The write-fault seam fails the first page of keys of a shared key change; the area is then
// closed. No page of the index is written after the failure (none without the lock); the index is
// flagged, its trees are whole, and a rebuild brings every tag level with the table.
TEST_F(SharedCloseTest, AKeyChangeWhosePagesFailedHalfWayWritesNoPageAfterTheFailure) {
  bool failed = false;
  int writesAfter = 0;
  File::setWriteFault([&](const std::string& path, uint64_t off, size_t) {
    if (path != index_) return 0;
    if (failed) {
      if (off >= 1024) ++writesAfter;  // a page (the standing witness's flag may go at the close)
      return 0;
    }
    if (off < 1024) return 0;  // the header and the witness of the write
    failed = true;
    return 5;  // EIO
  });
  WorkArea& w = workAreas().use(table_, sharedUse());
  w.goTo(2);
  ASSERT_TRUE(w.lockCurrent());
  w.put(1, Value::text("nowy"));
  EXPECT_THROW(w.commit(), Error);
  EXPECT_TRUE(failed);
  EXPECT_NO_THROW(workAreas().closeAll());
  EXPECT_EQ(writesAfter, 0);
  File::setWriteFault({});

  EXPECT_TRUE(flagged());
  EXPECT_NO_THROW(CdxBag::open(index_, File::Access::ReadOnly)->verify());
  expectStaleUntilRebuiltWithKey("nowy    ");
}

// The same in exclusive use, on a disk that stays full: the index pages of the change cannot be
// written at the commit nor at the closing. The closing must not take the table's mark off, nor the
// structural index's witness: the next user is told the tags are stale instead of trusting them.
// Without a structural index (the tags in a bag of another name) the mark alone tells it.
TEST_F(SharedCloseTest, AnExclusiveChangeWhoseIndexPagesCannotBeWrittenLeavesTheTableFlagged) {
  const std::string other = dir_.file("inny.cdx");
  for (const bool structural : {true, false}) {
    SCOPED_TRACE(structural ? "structural index" : "index of another name");
    const std::string bag = structural ? index_ : other;
    if (!structural) makeTable(other);
    WorkArea& w = workAreas().use(table_, {});
    if (!structural) w.addBag(other);
    File::setWriteFault([&](const std::string& path, uint64_t off, size_t) {
      return path == bag && off >= 1024 ? 28 : 0;  // ENOSPC, for good
    });
    w.goTo(2);
    w.put(1, Value::text("nowy"));
    EXPECT_THROW(w.commit(), Error);
    EXPECT_THROW(workAreas().closeAll(), Error);
    File::setWriteFault({});

    EXPECT_NE(readFile(table_).at(14), 0);
    if (structural) {
      EXPECT_NE(readFile(index_).at(1023), 0);
      expectStaleUntilRebuiltWithKey("nowy    ");
    }
  }
}

// A tag whose creation failed at its first page leaves no trace: the tag list is the file's again,
// and the next key change goes through and keeps every tag level with the table.
TEST_F(SharedCloseTest, ATagWhoseCreationFailedHalfWayLeavesNoTraceAndWritesGoOn) {
  WorkArea& w = workAreas().use(table_, sharedUse());
  bool failed = false;
  File::setWriteFault([&](const std::string& path, uint64_t off, size_t) {
    if (path != index_ || off < 1024 || failed) return 0;
    failed = true;
    return 28;  // ENOSPC
  });
  EXPECT_THROW(w.createTag("", "NOWY", "key+id"), Error);
  File::setWriteFault({});
  ASSERT_TRUE(failed);
  w.setOrder(w.orderByName("ID"));
  w.goTo(2);
  ASSERT_TRUE(w.lockCurrent());
  w.put(1, Value::text("nowy"));
  EXPECT_NO_THROW(w.unlockAll());
  EXPECT_EQ(w.orderByName("NOWY"), 0);
  EXPECT_EQ(w.orderCount(), 2);
  workAreas().closeAll();
  expectWholeWithKey("nowy    ");
}

}  // namespace
}  // namespace rt::db
