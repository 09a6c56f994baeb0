// Index pages in shared use: a page is given to one tree only, however the file grows under an
// opening, and a shared REINDEX or tag change takes its pages from the free list before the end of
// the file, leaving a clean free list wherever it is killed, and a REINDEX that fails every page
// the list had.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>

#include "runtime/core/context.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/cdx_pager.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/index_pages.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/killed_at_write.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::Child;
using testing::compareOrdersWithScan;
using testing::indexPages;
using testing::killedAtWrite;
using testing::sendLine;
using testing::sharedUse;
using testing::TempDir;

// One line from another process, or "" when none comes within the deadline.
std::string lineWithin(int fd, std::chrono::seconds deadline) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return "";
    char c;
    if (::read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
}

class IndexPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    context().settings.deleted = false;
    path_ = dir_.file("t.dbf");
    cdx_ = dir_.file("t.cdx");
  }
  void TearDown() override {
    CdxPager::setOpeningSeam({});
    File::setWriteFault({});
    workAreas().closeAll();
  }

  // `records` records with IDs <prefix>10001.. and scattered keys, each appended by its own write.
  static void appendRecords(WorkArea& w, const std::string& prefix, int records, unsigned seed) {
    std::mt19937 rng(seed);
    for (int i = 1; i <= records; ++i) {
      ASSERT_TRUE(w.append());
      w.put(0, Value::text(prefix + std::to_string(10000 + i)));
      w.put(1, Value::text("k" + std::to_string(rng() % 100000)));
      w.commit();
      w.unlockAll();
    }
  }

  // Changes the key of every `step`th record, each under its lock.
  static void changeKeys(WorkArea& w, int step, unsigned seed) {
    std::mt19937 rng(seed);
    for (uint32_t r = 1; r <= w.table().recCount(); r += uint32_t(step)) {
      w.goTo(r);
      ASSERT_TRUE(w.lockCurrent());
      w.put(1, Value::text("z" + std::to_string(rng() % 100000)));
      w.commit();
      w.unlockAll();
    }
  }

  void makeTable(int records) {
    DbfTable::create(path_, {{"ID", 'C', 8, 0}, {"KEY", 'C', 10, 0}});
    WorkArea& w = workAreas().use(path_, {});
    appendRecords(w, "r", records, 1);
    testing::addKeyIdOddTags(w);
    workAreas().closeAll();
  }

  // The table holds `records` records, every tag equals a scan and every page has one use.
  void expectWhole(uint32_t records) {
    const auto pages = indexPages(cdx_);
    EXPECT_EQ(pages.fault, "");
    WorkArea& w = workAreas().use(path_, {});
    EXPECT_FALSE(w.indexesStale());
    EXPECT_EQ(w.table().recCount(), records);
    EXPECT_EQ(compareOrdersWithScan(w), "");
    workAreas().closeAll();
  }

  // A table of 300 records whose index has a free list as long as an index (the pages an earlier
  // REINDEX gave back), with keys changed since.
  void makeTableWithFreeList() {
    makeTable(300);
    WorkArea& w = workAreas().use(path_, sharedUse());
    w.reindex();
    changeKeys(w, 5, 5);
    workAreas().closeAll();
    ASSERT_GE(indexPages(cdx_).free, 10u);
  }

  // Runs `body` once to count its writes into the index, then, from the files as they were, once
  // for each of them with that write made to fail (`fault`: its errno) or, without one, with the
  // process killed there; `check` looks at what is left. The files are put back at the end.
  void atEachIndexWrite(const std::function<void()>& body, int fault, const std::function<void(int k)>& check) {
    TempDir saved;
    for (const char* name : {"t.dbf", "t.cdx"}) std::filesystem::copy_file(dir_.file(name), saved.file(name));
    auto restore = [&] {
      for (const char* name : {"t.dbf", "t.cdx"})
        std::filesystem::copy_file(saved.file(name), dir_.file(name), std::filesystem::copy_options::overwrite_existing);
    };
    int total = 0;
    File::setWriteFault([&](const std::string& path, uint64_t, size_t) {
      total += path == cdx_;
      return 0;
    });
    body();
    File::setWriteFault({});
    ASSERT_GE(total, 2);
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE((fault ? "failed" : "killed") + std::string(" at index write ") + std::to_string(k) + " of " +
                   std::to_string(total));
      restore();
      if (fault) {
        int writes = 0;
        File::setWriteFault([&](const std::string& path, uint64_t, size_t) {
          return path == cdx_ && ++writes == k ? fault : 0;
        });
        body();
        File::setWriteFault({});
      } else {
        ASSERT_EQ(killedAtWrite(k, ".cdx", [&] {
                    body();
                    return 0;
                  }),
                  -SIGKILL);
      }
      check(k);
    }
    restore();
  }

  // What a kill left: no page in two uses, and the writes that follow (which take pages off the
  // free list) keep every tag whole. `rebuildStale`: an index the kill left flagged is rebuilt first.
  void expectSoundAfterAKill(bool rebuildStale) {
    EXPECT_EQ(indexPages(cdx_).fault, "");
    WorkArea& w = workAreas().use(path_, sharedUse());
    if (rebuildStale && w.indexesStale()) w.reindex();
    appendRecords(w, "n", 60, 6);
    changeKeys(w, 2, 7);
    workAreas().closeAll();
    expectWhole(360);
  }

  TempDir dir_;
  std::string path_, cdx_;
};

// The other process grows the index (its page splits take pages at the end) while our opening
// stands between its two reads of the file's state; the pages our own splits take afterwards must
// be past the other's.
TEST_F(IndexPagesTest, AWriterThatGrowsTheIndexInsideOurOpeningKeepsItsPages) {
  makeTable(200);
  Child grower([&](int up, int down) {
    if (lineWithin(down, std::chrono::seconds(30)) != "go") return 1;
    appendRecords(workAreas().use(path_, sharedUse()), "g", 150, 2);
    workAreas().closeAll();
    sendLine(up, "done");
    return 0;
  });
  bool grown = false;
  CdxPager::setOpeningSeam([&](const std::string& path) {
    if (grown || path != cdx_) return;
    grown = true;
    grower.send("go");
    EXPECT_EQ(lineWithin(grower.fromChild(), std::chrono::seconds(30)), "done");
  });
  WorkArea& w = workAreas().use(path_, sharedUse());
  CdxPager::setOpeningSeam({});
  ASSERT_TRUE(grown);
  appendRecords(w, "o", 150, 3);
  changeKeys(w, 3, 4);
  workAreas().closeAll();
  EXPECT_EQ(grower.wait(), 0);
  expectWhole(500);
}

// A process that dies between writing pages past the end and moving the change counter leaves the
// file longer than the counter tells. A page taken under the write lock still goes past the real end.
TEST_F(IndexPagesTest, APageTakenUnderTheWriteLockLiesPastTheRealEndOfTheFile) {
  makeTable(50);
  auto bag = CdxBag::open(cdx_);
  const uint64_t grown = std::filesystem::file_size(cdx_) + 2 * kCdxPageSize;
  {
    File other = File::open(cdx_);
    const std::string junk(2 * kCdxPageSize, '\x5a');
    other.writeExact(grown - junk.size(), junk.data(), junk.size());
  }
  ASSERT_TRUE(bag->lockFile(true));
  EXPECT_FALSE(bag->refresh());
  EXPECT_GE(bag->pager().allocate(), grown);
  bag->pager().discardChanges();
  bag->unlockFile();
}

TEST_F(IndexPagesTest, SixtySharedReindexesKeepTheFileWithinThreeTimesOneIndex) {
  makeTable(2000);
  const auto one = std::filesystem::file_size(cdx_);
  WorkArea& w = workAreas().use(path_, sharedUse());
  for (int i = 0; i < 60; ++i) w.reindex();
  workAreas().closeAll();
  EXPECT_LE(std::filesystem::file_size(cdx_), 3 * one) << "one index: " << one << " bytes";
  expectWhole(2000);
}

// An index damaged so that two tags share their root page (a leaf, read alike with either key
// length): the rebuild gives that page back once.
TEST_F(IndexPagesTest, ASharedReindexOfTagsSharingAPageGivesEachPageBackOnce) {
  makeTable(20);
  std::vector<uint32_t> headers;
  {
    auto bag = CdxBag::open(cdx_);
    for (int i = 0; i < bag->tagCount(); ++i) headers.push_back(bag->tag(i).headerOffset());
  }
  ASSERT_GE(headers.size(), 2u);
  {
    File file = File::open(cdx_);
    uint8_t root[4];
    file.readExact(headers[0], root, 4);
    file.writeExact(headers[1], root, 4);
  }
  ASSERT_NE(indexPages(cdx_).fault, "");
  workAreas().use(path_, sharedUse()).reindex();
  workAreas().closeAll();
  expectWhole(20);
}

TEST_F(IndexPagesTest, ASharedReindexKilledAtAnyIndexWriteLeavesACleanFreeList) {
  makeTableWithFreeList();
  atEachIndexWrite([&] {
    workAreas().use(path_, sharedUse()).reindex();
    workAreas().closeAll();
  }, 0, [&](int) { expectSoundAfterAKill(false); });
}

// A tag made, made again over one of its name, or dropped, by a process killed at any of its
// index writes: no page is left both in a tree and on the free list, nor in two trees, so the
// writes that follow (which take pages off the free list) keep every tag whole.
TEST_F(IndexPagesTest, ATagChangeKilledAtAnyIndexWriteLeavesEveryPageInOneUse) {
  const std::vector<std::pair<const char*, std::function<void(WorkArea&)>>> changes = {
      {"a new tag", [](WorkArea& w) { w.createTag("", "NEW", "key+id"); }},
      {"a tag made again", [](WorkArea& w) { w.createTag("", "KEY", "id+key"); }},
      {"a tag dropped", [](WorkArea& w) { w.destroyTag("ODD"); }},
  };
  makeTableWithFreeList();
  for (const auto& [what, changeOf] : changes) {
    SCOPED_TRACE(what);
    const auto& change = changeOf;  // a lambda may not capture a structured binding (clang 14)
    atEachIndexWrite([&] {
      change(workAreas().use(path_, sharedUse()));
      workAreas().closeAll();
    }, 0, [&](int) { expectSoundAfterAKill(true); });
  }
}

// A REINDEX that fails at any write of the index (the disk full) leaves the old index and every
// page of its free list; one whose new trees were put in use is whole.
TEST_F(IndexPagesTest, ASharedReindexFailingAtAnyIndexWriteKeepsTheFreeList) {
  makeTableWithFreeList();
  const size_t freeBefore = indexPages(cdx_).free;
  atEachIndexWrite([&] {
    try {
      workAreas().use(path_, sharedUse()).reindex();
    } catch (const Error&) {
      EXPECT_EQ(indexPages(cdx_).free, freeBefore);
    }
    workAreas().closeAll();
  }, ENOSPC, [&](int) { expectWhole(300); });
}

}  // namespace
}  // namespace rt::db
