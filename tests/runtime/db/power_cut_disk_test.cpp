// The power-cut model of the tests: which disks it builds from the file layer's calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/file.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "tests/support/power_cut_disk.h"

namespace rt::db {
namespace {

using testing::TempDir;

void put(const std::string& path, const std::string& bytes, uint64_t at = 0, bool sync = false) {
  File f = File::openOrCreate(path);
  f.writeExact(at, bytes.data(), bytes.size());
  if (sync) f.sync();
}

struct Case {
  const char* name;
  std::function<void(const TempDir&)> before;  // what the disk holds when the power cut may begin
  std::function<void(const TempDir&)> work;
  std::vector<std::string> files;              // the names a disk is told by: "name=bytes" or "name-"
  std::vector<std::string> possible, impossible;
  bool atTheEnd = false;  // only the disks of a power cut after the work
};

// Every disk the model builds, told by the files of the case.
std::set<std::string> disks(const Case& c) {
  TempDir dir;
  if (c.before) c.before(dir);
  test_support::PowerCutDisk disk(dir.path());
  c.work(dir);
  disk.stop();
  std::set<std::string> out;
  auto tell = [&](const test_support::PowerCutState& s) {
    std::string told;
    for (const std::string& f : c.files) {
      const auto bytes = s.file(f);
      told += (told.empty() ? "" : " ") + f + (bytes ? "=" + *bytes : "-");
    }
    out.insert(told);
  };
  if (c.atTheEnd) disk.forEachStateAt(disk.points() - 1, tell);
  else disk.forEachState(tell);
  return out;
}

const std::string kPageA(4096, 'a'), kPageB(4096, 'b');

const Case kCases[] = {
    {"each 4 KiB piece of an unsynced write is kept or lost apart",
     [](const TempDir& d) { put(d.file("f"), kPageA + kPageA, 0, true); },
     [](const TempDir& d) { put(d.file("f"), kPageB + kPageB); },
     {"f"},
     {"f=" + kPageA + kPageA, "f=" + kPageB + kPageA, "f=" + kPageA + kPageB, "f=" + kPageB + kPageB},
     {}},
    {"a page keeps its changes up to a point; an append's size may be lost while its page is kept",
     [](const TempDir& d) { put(d.file("f"), "abc", 0, true); },
     [](const TempDir& d) {
       put(d.file("f"), "X");
       put(d.file("f"), "def", 3);
     },
     {"f"},
     {"f=abc", "f=Xbc", "f=Xbcdef"},
     {"f=abcdef", std::string("f=Xbc\0\0\0", 9), "f-"}},
    {"a synced write stays; what follows it may be lost",
     {},
     [](const TempDir& d) {
       put(d.file("f"), "one", 0, true);
       File::syncDirectory(d.path());
       put(d.file("f"), "two");
     },
     {"f"},
     {"f-", "f=", "f=one", "f=two"},
     {}},
    {"a name reaches the disk without its file's data",
     {},
     [](const TempDir& d) {
       put(d.file("n"), "data");
       File::syncDirectory(d.path());
     },
     {"n"},
     {"n-", "n=", "n=data"},
     {}},
    {"directory operations are kept in their order",
     [](const TempDir& d) { put(d.file("z"), "z", 0, true); },
     [](const TempDir& d) {
       File::create(d.file("c1"));
       File::create(d.file("c2"));
       File::removeQuietly(d.file("z"));
     },
     {"c1", "c2", "z"},
     {"c1- c2- z=z", "c1= c2- z=z", "c1= c2= z=z", "c1= c2= z-"},
     {"c1- c2= z=z", "c1= c2- z-", "c1- c2- z-"}},
    {"a file's sync keeps every earlier directory operation",
     {},
     [](const TempDir& d) {
       File::create(d.file("early"));
       put(d.file("f"), "data", 0, true);
     },
     {"early", "f"},
     {"early= f=data"},
     {"early- f-", "early= f-", "early= f=", "early- f=data"},
     true},
    {"a rename over a file leaves the one or the other, never neither",
     [](const TempDir& d) {
       put(d.file("t"), "old", 0, true);
       File::syncDirectory(d.path());
     },
     [](const TempDir& d) {
       put(d.file("t.tmp"), "new", 0, true);
       File::rename(d.file("t.tmp"), d.file("t"));
     },
     {"t"},
     {"t=old", "t=new"},
     {"t-"}},
    {"a range's sync keeps its page and leaves the file's other unsynced pages as unsynced",
     [](const TempDir& d) { put(d.file("f"), kPageA + kPageA, 0, true); },
     [](const TempDir& d) {
       put(d.file("f"), kPageB + kPageB);
       File f = File::open(d.file("f"));
       f.writeDurably(10, "c", 1);
     },
     {"f"},
     {"f=" + kPageB.substr(0, 10) + "c" + kPageB.substr(11) + kPageA,
      "f=" + kPageB.substr(0, 10) + "c" + kPageB.substr(11) + kPageB},
     {"f=" + kPageA + kPageA, "f=" + kPageB + kPageA, "f=" + kPageA + kPageB},
     true},
    {"a change made outside the file layer is taken in at the next call",
     [](const TempDir& d) { put(d.file("f"), "old", 0, true); },
     [](const TempDir& d) {
       std::ofstream(d.file("f"), std::ios::binary) << "new";
       put(d.file("g"), "g", 0, true);
     },
     {"f"},
     {"f=old", "f=new"},
     {}},
};

// A case is shown by its name: printed byte by byte it would read its padding, which valgrind
// takes for a read of uninitialised memory.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PowerCutDiskTest : public ::testing::TestWithParam<Case> {};

TEST(PowerCutDiskCase, IsPrintedByItsName) {
  EXPECT_EQ(::testing::PrintToString(kCases[0]), kCases[0].name);
}

TEST_P(PowerCutDiskTest, BuildsTheDisksAPowerCutMayLeaveAndNoOthers) {
  const Case& c = GetParam();
  const std::set<std::string> built = disks(c);
  std::string all;
  for (const std::string& d : built) all += "\n  " + d.substr(0, 40);
  for (const std::string& d : c.possible) EXPECT_TRUE(built.count(d)) << "missing: " << d.substr(0, 40) << all;
  for (const std::string& d : c.impossible) EXPECT_FALSE(built.count(d)) << "impossible: " << d.substr(0, 40);
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerCutDiskTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

TEST(PowerCutDisk, LostNowKeepsWhatWasSyncedUnderTheNamesOnTheDisk) {
  TempDir dir;
  put(dir.file("kept"), "old", 0, true);
  test_support::PowerCutDisk disk(dir.path());
  put(dir.file("kept"), "new");
  put(dir.file("fresh"), "fresh", 0, true);
  EXPECT_EQ(disk.kept(dir.file("kept")), "old");
  EXPECT_EQ(disk.kept(dir.file("fresh")), "fresh");  // the sync kept its name too
  put(dir.file("kept"), "new", 0, true);
  File::removeQuietly(dir.file("fresh"));
  EXPECT_EQ(disk.kept(dir.file("kept")), "new");
  EXPECT_EQ(disk.kept(dir.file("fresh")), "fresh");
  File::syncDirectory(dir.path());
  EXPECT_EQ(disk.kept(dir.file("fresh")), std::nullopt);
}

TEST(PowerCutDisk, AFilesSyncKeepsItsBytesAndNotItsTime) {
  // A data sync (File::sync) carries the bytes and the size, not the time of the change.
  TempDir dir;
  put(dir.file("f"), "old", 0, true);
  const int64_t before = 1000000000LL * 1000000000LL;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(before / 1000000000LL), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("f").c_str(), times, 0), 0);
  test_support::PowerCutDisk disk(dir.path());
  put(dir.file("f"), "new", 0, true);
  disk.stop();
  const test_support::PowerCutState s = disk.lostNow();
  EXPECT_EQ(s.file("f"), "new");
  EXPECT_EQ(s.modified.at("f"), before);
}

// A failed sync drops what the file wrote since its last sync for good: the cache still reads it,
// no later sync carries it and no power cut keeps it, until its page is written again (even with
// the same bytes). A page written but not dropped stays as unsynced as before.
TEST(PowerCutDisk, AFailedSyncsPagesNeverReachTheDiskUnlessWrittenAgain) {
  TempDir dir;
  put(dir.file("f"), kPageA + kPageA, 0, true);
  test_support::PowerCutDisk disk(dir.path());
  bool fail = true;
  File::setFault(disk.failingSyncs([&](const File::Point&) { return fail; }));
  {
    File f = File::open(dir.file("f"));
    f.writeExact(0, kPageB.data(), kPageB.size());
    f.writeExact(4096, kPageB.data(), kPageB.size());
    EXPECT_THROW(f.sync(), rt::Error);
  }
  fail = false;
  put(dir.file("f"), kPageB, 4096, true);  // the second page written again, the same bytes
  put(dir.file("g"), "g", 0, true);
  File::setFault({});
  disk.stop();
  EXPECT_EQ(disk.kept(dir.file("f")), kPageA + kPageB) << "the first page never reached the disk";
  std::set<std::string> firstPages;
  disk.forEachState([&](const test_support::PowerCutState& s) {
    if (const auto bytes = s.file("f")) firstPages.insert(bytes->substr(0, 1));
  });
  EXPECT_EQ(firstPages, std::set<std::string>{"a"});
}

// A tree a killed process left: the bytes its cache shows are unsynced from the start, the disk
// holding what Options::onDisk says.
TEST(PowerCutDisk, AKilledProcesssWritesAreUnsyncedFromTheStart) {
  TempDir dir;
  put(dir.file("f"), kPageB, 0, true);
  test_support::PowerCutDisk::Options options;
  options.onDisk["f"] = kPageA;
  test_support::PowerCutDisk disk(dir.path(), options);
  EXPECT_EQ(disk.kept(dir.file("f")), kPageA);
  put(dir.file("g"), "g", 0, true);
  EXPECT_EQ(disk.kept(dir.file("f")), kPageA) << "another file's sync carries none of it";
  put(dir.file("f"), "x", 8192, true);
  EXPECT_EQ(disk.kept(dir.file("f"))->substr(0, 4096), kPageB) << "its own sync carries it";
  disk.stop();
}

}  // namespace
}  // namespace rt::db
