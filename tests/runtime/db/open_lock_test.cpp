// The open lock of a table: the byte 0x7FFFFFFF beside (on a local disk) the whole-file flock.
// Two openings of one table in this process stand for two workstations: their OFD locks meet as
// two machines' locks meet on a file server. Over a network the flock is emulated as the NFS
// client sends it, a byte-range lock over the whole file owned by the open file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::TempDir;

struct flock rangeLock(short type, uint64_t off, uint64_t len) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(off);
  fl.l_len = off_t(len);
  return fl;
}

// A network file system's flock: a read or write lock over the whole file through the same open
// file, so the holder's record unlocks cut holes into it. The local flock is taken after it too,
// which two openings of one process meet anyway.
int nfsClientFlock(const File& f, bool exclusive) {
  if (exclusive && f.readOnly()) return EBADF;
  struct flock fl = rangeLock(exclusive ? F_WRLCK : F_RDLCK, 0, 0);
  return ::fcntl(f.fd(), F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

class OpenLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    path_ = dir_.file("nieobec.dbf");
    DbfTable::create(path_, {{"NR", 'C', 5, 0}, {"UW", 'M', 10, 0}});
    WorkArea& w = workAreas().use(path_, {});
    for (int i = 1; i <= 3; ++i) {
      w.append();
      w.put(0, Value::text(std::to_string(i)));
    }
    w.createTag("", "NR", "nr");
    workAreas().closeAll();
  }
  void TearDown() override {
    workAreas().closeAll();
    File::setTreatAsNetwork(false);
    File::setFlockFault({});
    lockScheme() = LockScheme{};
  }
  void onNetwork(bool network) {
    File::setTreatAsNetwork(network);
    File::setFlockFault(network ? File::FlockFault(nfsClientFlock) : File::FlockFault());
  }
  // An opening as one workstation makes it; null when it is refused as in use.
  WorkArea* open(const std::string& alias, bool shared) {
    UseOptions o;
    o.shared = shared;
    o.alias = alias;
    try {
      return &workAreas().use(path_, o);
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::NetErr) << e.what();
      return nullptr;
    }
  }
  static bool appends(WorkArea& w, const std::string& nr) {
    if (!w.append()) return false;
    w.put(0, Value::text(nr));
    w.put(1, Value::text("notatka " + nr));
    w.commit();
    w.unlockAll();
    return true;
  }

  TempDir dir_;
  std::string path_;
};

TEST_F(OpenLockTest, TwoOpeningsMeetAsTwoWorkstationsDo) {
  enum Then { BothWrite, SecondRefused, RefusedAfterARecordLock };
  const struct {
    const char* what;
    bool firstShared, secondShared;
    Then then;
  } cases[] = {
      {"shared beside shared: both lock records and append", true, true, BothWrite},
      {"exclusive while the other has it shared", true, false, SecondRefused},
      {"shared while the other has it exclusively", false, true, SecondRefused},
      {"exclusive after the other locked and unlocked a record", true, false, RefusedAfterARecordLock},
  };
  for (bool network : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (network ? ", network" : ", local disk"));
      onNetwork(network);
      WorkArea* a = open("A", c.firstShared);
      ASSERT_NE(a, nullptr);
      if (c.then == RefusedAfterARecordLock) {
        a->goTo(2);
        ASSERT_TRUE(a->lockCurrent());
        a->unlockAll();
      }
      WorkArea* b = open("B", c.secondShared);
      if (c.then == BothWrite) {
        ASSERT_NE(b, nullptr);
        a->goTo(1);
        b->goTo(2);
        EXPECT_TRUE(a->lockCurrent());
        EXPECT_TRUE(b->lockCurrent());
        a->unlockAll();
        b->unlockAll();
        const uint32_t before = a->table().recCount();
        EXPECT_TRUE(appends(*a, "a"));
        EXPECT_TRUE(appends(*b, "b"));
        EXPECT_EQ(b->table().recCount(), before + 2);
      } else {
        EXPECT_EQ(b, nullptr);
        // Once the other has closed, the opening is granted.
        workAreas().closeAll();
        EXPECT_NE(open("B", c.secondShared), nullptr);
      }
      workAreas().closeAll();
    }
  }
}

// Another program holding the byte as an engine that takes its share mode as a byte-range lock
// does, or (on a local disk) the whole-file flock as one that takes a flock does.
TEST_F(OpenLockTest, AnotherProgramsOpenLockMeetsOurs) {
  enum Hold { ByteRead, ByteWrite, FlockShared, FlockExclusive };
  const struct {
    const char* what;
    Hold hold;
    bool sharedGranted, exclusiveGranted;
  } cases[] = {
      {"byte read-locked (a shared opening)", ByteRead, true, false},
      {"byte write-locked (an exclusive opening)", ByteWrite, false, false},
      {"flock shared", FlockShared, true, false},
      {"flock exclusive", FlockExclusive, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (c.hold == ByteRead || c.hold == ByteWrite) {
      struct flock fl = rangeLock(c.hold == ByteWrite ? F_WRLCK : F_RDLCK, kOpenLock.offset, kOpenLock.length);
      ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    } else {
      ASSERT_EQ(::flock(fd, (c.hold == FlockExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB), 0);
    }
    EXPECT_EQ(open("A", true) != nullptr, c.sharedGranted);
    workAreas().closeAll();
    EXPECT_EQ(open("A", false) != nullptr, c.exclusiveGranted);
    workAreas().closeAll();
    ::close(fd);
  }
  // Our openings as the other program meets them: a shared one lets its shared opening in and
  // keeps its exclusive one out; an exclusive one keeps out both.
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "ours shared" : "ours exclusive");
    ASSERT_NE(open("A", shared), nullptr);
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    struct flock read = rangeLock(F_RDLCK, kOpenLock.offset, 1), write = rangeLock(F_WRLCK, kOpenLock.offset, 1);
    EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &read) == 0, shared);
    EXPECT_NE(::fcntl(fd, F_OFD_SETLK, &write), 0);
    ::close(fd);
    workAreas().closeAll();
  }
}

// PACK and ZAP put a new table file in place under the exclusive opening: the new file carries the
// open lock, byte and all, so that an engine that keeps its share mode on the byte stays out.
TEST_F(OpenLockTest, ATableReplacedByPackOrZapKeepsItsExclusiveOpenLock) {
  for (bool pack : {true, false}) {
    SCOPED_TRACE(pack ? "PACK" : "ZAP");
    WorkArea* a = open("A", false);
    ASSERT_NE(a, nullptr);
    if (pack) a->pack();
    else a->zap();
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    struct flock read = rangeLock(F_RDLCK, kOpenLock.offset, kOpenLock.length);
    EXPECT_NE(::fcntl(fd, F_OFD_SETLK, &read), 0);
    ::close(fd);
    workAreas().closeAll();
  }
}

// No record or file lock of any scheme reaches the open lock's byte; a record whose lock would
// (too far into a table without an index, or too high a number in the Clipper scheme) is refused
// with the reason, never locked over the byte.
TEST(OpenLockRanges, NoRecordOrFileLockReachesTheOpenLock) {
  const struct {
    LockSchemeKind kind;
    uint32_t recno, headerLen, recordLen;
    bool reaches;
  } cases[] = {
      {LockSchemeKind::FoxProCdx, 1, 322, 74, false},
      {LockSchemeKind::FoxProCdx, 0x7FFFFFFE, 322, 74, false},
      {LockSchemeKind::FoxProCdx, 0x7FFFFFFF, 322, 74, true},
      {LockSchemeKind::FoxProCdx, 0xFFFFFFFF, 322, 74, true},
      {LockSchemeKind::FoxProPlain, 1, 322, 74, false},
      // 0x40000000 + 322 + (n - 1) * 1000 for the last record below the byte, and the first on it
      {LockSchemeKind::FoxProPlain, 1073742, 322, 1000, false},
      {LockSchemeKind::FoxProPlain, 1073743, 322, 1000, true},
      {LockSchemeKind::FoxProPlain, 0xFFFFFFFF, 322, 65500, true},
      {LockSchemeKind::Clipper, 1147483646, 322, 74, false},
      {LockSchemeKind::Clipper, 1147483647, 322, 74, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.kind)) + " record " + std::to_string(c.recno));
    EXPECT_EQ(reachesOpenLock(LockScheme{c.kind}.record(c.recno, c.headerLen, c.recordLen)), c.reaches);
  }
  for (LockSchemeKind kind : {LockSchemeKind::FoxProCdx, LockSchemeKind::FoxProPlain, LockSchemeKind::Clipper}) {
    EXPECT_FALSE(reachesOpenLock(LockScheme{kind}.file()));
    EXPECT_FALSE(reachesOpenLock(LockScheme{kind}.header()));
  }
}

TEST_F(OpenLockTest, ARecordWhoseLockWouldReachTheOpenLockIsRefusedWithTheReason) {
  lockScheme().kind = LockSchemeKind::Clipper;
  WorkArea* a = open("A", true);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->table().lockRecord(1147483646));
  try {
    a->table().lockRecord(1147483647);
    FAIL() << "locked";
  } catch (const Error& e) {
    EXPECT_EQ(e.cause(), ErrorCause::UserText);
    EXPECT_EQ(e.description(), "Rekordu nr 1147483647 nie mox`na zablokowac`: tabela jest za dux`a dla schematu blokad");
  }
  a->unlockAll();
  // The open lock held all along: another opening is still refused exclusive use.
  EXPECT_EQ(open("B", false), nullptr);
}

}  // namespace
}  // namespace rt::db
