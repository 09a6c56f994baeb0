// The failure seam: every call that changes the disk or takes a lock passes it, named by its kind
// and its file, and a call failed there fails (a lock is refused) with nothing of it done.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/core/error.h"
#include "runtime/db/file.h"
#include "tests/runtime/db/helpers/fault_points.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::SeamProbe;
using testing::TempDir;

std::string contents(const std::string& path) {
  if (!File::exists(path)) return "(none)";
  File f = File::open(path, File::Access::ReadOnly);
  std::string text(size_t(f.size()), '\0');
  f.readExact(0, text.data(), text.size());
  return text;
}

TEST(FaultSeam, EachCallThatChangesTheDiskOrTakesALockFailsAtItsPoint) {
  TempDir dir;
  const std::string a = dir.file("a.bin"), b = dir.file("b.bin"), c = dir.file("c.bin");
  auto opened = [&] { return File::open(a); };
  auto done = [](const std::function<void()>& call) {
    try {
      call();
      return true;
    } catch (const Error&) {
      return false;
    }
  };
  struct Case {
    std::string point;
    std::function<bool()> call;  // false: failed, or the lock refused
  };
  const Case cases[] = {
      {"create c.bin", [&] { return done([&] { File::create(c); }); }},
      {"create c.bin", [&] { return done([&] { File::openOrCreate(c); }); }},
      {"write a.bin", [&] { return done([&] { opened().writeExact(3, "x", 1); }); }},
      {"write a.bin", [&] { return done([&] { opened().writeHead(0, "x", 1); }); }},
      {"truncate a.bin", [&] { return done([&] { opened().truncate(1); }); }},
      {"rename b.bin", [&] { return done([&] { File::rename(a, b); }); }},
      {"unlink a.bin", [&] { return done([&] { File::remove(a); }); }},
      {"unlink a.bin", [&] { return File::removeQuietly(a) == 0; }},
      {"sync a.bin", [&] { return done([&] { opened().sync(); }); }},
      {"sync-dir " + File::nameOf(dir.path()), [&] { return done([&] { File::syncDirectoryOf(a); }); }},
      {"lock:record a.bin", [&] { return opened().lockRange(7, 1, true, File::LockKind::Record); }},
      {"lock:memo a.bin", [&] { return opened().lockRangeWaiting(0, 1, true, File::LockKind::Memo); }},
      {"lock:open a.bin", [&] { return opened().lockExclusive(); }},
      {"lock:open a.bin", [&] { return opened().lockShared(); }},
  };
  for (const Case& k : cases) {
    {
      File f = File::create(a);
      f.writeExact(0, "0123456789", 10);
    }
    bool went;
    {
      SeamProbe probe(testing::anyPoint, 1);
      went = k.call();
      EXPECT_EQ(probe.failed().value_or("(none)"), k.point);
    }
    EXPECT_FALSE(went) << k.point;
    EXPECT_EQ(contents(a), "0123456789") << k.point;
    EXPECT_EQ(contents(b), "(none)") << k.point;
    EXPECT_EQ(contents(c), "(none)") << k.point;
    // The same call without the fault goes through: the failure was the seam's.
    EXPECT_TRUE(k.call()) << k.point;
    File::removeQuietly(b);
    File::removeQuietly(c);
  }
}

}  // namespace
}  // namespace rt::db
