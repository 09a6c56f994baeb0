// The journal of a register save is written, renamed and removed through the failure seam; a call
// failed there leaves the journal as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/file.h"
#include "tests/runtime/db/helpers/fault_points.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "zus/register/save_journal.h"

namespace {

using rt::db::testing::readFile;
using rt::db::testing::SeamProbe;

TEST(SaveJournalSeam, ItsWriteRenameAndRemovalAreFailurePointsThatLeaveTheJournalAsItWas) {
  rt::db::testing::TempDir dir;
  const std::string path = zus::SaveJournal::pathFor(dir.path(), "    7");
  const std::string name = rt::db::File::nameOf(path), fresh = rt::db::File::nameOf(zus::SaveJournal::temporaryOf(path));
  zus::SaveIntent first;
  first.record = {"    7", 100, 90, "Z01", 11, true, false};
  zus::SaveJournal::write(path, first);
  const std::string whole = readFile(path);
  zus::SaveIntent second = first;
  second.record.days = 12;
  struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> points;
  } cases[] = {
      {"write", [&] { zus::SaveJournal::write(path, second); },
       {"create " + fresh, "write " + fresh, "rename " + name, "sync " + name}},
      {"remove", [&] { zus::SaveJournal::remove(path); }, {"unlink " + fresh, "unlink " + name}},
  };
  for (const Case& c : cases) {
    {
      SeamProbe probe;
      c.call();
      EXPECT_EQ(probe.points(), c.points) << c.what;
    }
    rt::db::File f = rt::db::File::create(path);
    f.writeExact(0, whole.data(), whole.size());
    for (size_t k = 1; k <= c.points.size(); ++k) {
      {
        SeamProbe failing(rt::db::testing::anyPoint, int(k));
        EXPECT_THROW(c.call(), rt::Error) << c.what << " " << k;
      }
      // A sync failing after the rename leaves the new journal, whose save never wrote a table:
      // the next opening settles it as a save that did not reach the disk.
      if (c.points[k - 1] != "sync " + name) {
        EXPECT_EQ(readFile(path), whole) << c.what << " " << k;
      }
      EXPECT_FALSE(rt::db::File::exists(zus::SaveJournal::temporaryOf(path))) << c.what << " " << k;
    }
  }
}

}  // namespace
