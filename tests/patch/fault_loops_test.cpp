// An update run failed, or killed, at each call that changes the disk or takes a lock (and at the
// first write of a copy): the system keeps its old version, program and tables or takes the new
// ones whole, the run says what failed, and no lock of it stays.
#include <signal.h>

#include <algorithm>
#include <string>

#include "console/copy_file.h"
#include "tests/patch/run_end_fixture.h"
#include "tests/runtime/db/helpers/fault_points.h"

namespace patchtest {
namespace {

using rt::db::testing::anyPoint;
using rt::db::testing::SeamProbe;

class FaultLoops : public RunEnd {
 protected:
  void SetUp() override {
    RunEnd::SetUp();
    writeFile(src / "PROG.TXT", "program 2.0");
    fresh();
  }
  // The installed system, with its program at 1.0.
  void fresh() {
    RunEnd::fresh();
    writeFile(dst / "PROG.TXT", "program 1.0");
  }
  // The update with the new program copied over the old one first.
  const std::vector<std::string> script = [this] {
    std::vector<std::string> s = update;
    s.insert(s.begin() + 3, {"[copy]", "PROG.TXT|PROG.TXT"});
    return s;
  }();

  // The points of a whole run of the update, counted in this process.
  size_t pointsOfARun() {
    size_t total = 0;
    {
      SeamProbe probe;
      EXPECT_TRUE(runScript(script)) << allMessages();
      total = probe.points().size();
      // The copies of the saved files and the version file are written through the seam too.
      for (const char* point : {"create 1", "sync 1", "rename V.XPF"})
        EXPECT_NE(std::find(probe.points().begin(), probe.points().end(), point), probe.points().end()) << point;
    }
    fresh();
    return total;
  }
  std::string state() { return version() + " " + amounts(dst / "KADRY") + " " + readFile(dst / "PROG.TXT"); }
};

TEST_F(FaultLoops, EachCallFailingInTurnLeavesTheOldSystemOrTheNewAndSaysWhatFailed) {
  const size_t total = pointsOfARun();
  ASSERT_GE(total, 10u);
  for (size_t k = 1; k <= total; ++k) {
    fresh();
    messages.clear();
    bool done = false;
    std::optional<std::string> failed;
    {
      SeamProbe probe(anyPoint, int(k));
      done = runScript(script);
      failed = probe.failed();
    }
    const std::string where = "point " + std::to_string(k) + " of " + std::to_string(total) + ": " +
                              failed.value_or("(not reached)") + " -> " + allMessages();
    const std::string after = state();
    if (done) {
      EXPECT_EQ(after, "2.0 2/3/ program 2.0") << where;
    } else {
      EXPECT_EQ(after, "1.0 1/2/ program 1.0") << where;
      // The message names the file of the failed call (a refused lock: what it could not have; a
      // memory file's temporary: the memory file).
      EXPECT_FALSE(messages.empty()) << where;
      const std::string file = failed ? failed->substr(failed->find(' ') + 1) : "";
      if (failed && !failed->starts_with("lock")) {
        if (!file.starts_with(".zefmem_")) {
          EXPECT_NE(allMessages().find(file), std::string::npos) << where;
        }
        EXPECT_NE(allMessages().find(patch::causeText(EIO)), std::string::npos) << where;  // and why
      }
    }
    // Nothing of the run is left to put back, and no lock of it stays: a restart goes through.
    messages.clear();
    EXPECT_TRUE(runScript({"[koniec]"})) << where << " / restart: " << allMessages();
    EXPECT_EQ(state(), after) << where;
    EXPECT_FALSE(fs::exists(dst / patch::kBackupDir)) << where;
  }
}

TEST_F(FaultLoops, KilledAtEachCallOrJustAfterTheLastTheRestartLeavesTheOldSystemOrTheNew) {
  const size_t total = pointsOfARun();
  for (size_t k = 1; k <= total + 1; ++k) {
    fresh();
    const int code = rt::db::testing::killedAtPoint(int(k), anyPoint, [&] { return runScript(script) ? 0 : 1; });
    const std::string where = "killed at point " + std::to_string(k) + " of " + std::to_string(total);
    ASSERT_EQ(code, -SIGKILL) << where;
    messages.clear();
    EXPECT_TRUE(runScript({"[koniec]"})) << where << allMessages();
    const std::string after = state();
    EXPECT_TRUE(after == "1.0 1/2/ program 1.0" || after == "2.0 2/3/ program 2.0") << where << ": " << after;
    EXPECT_FALSE(fs::exists(dst / patch::kBackupDir)) << where;
  }
}

TEST_F(FaultLoops, KilledAtTheFirstWriteOfACopyTheRestartPutsTheOldProgramBack) {
  // The copy writes the program in place: the kill leaves it empty.
  const int code = forkedRun(script, [] {
    con::setCopyWriter([](int, const void*, size_t) -> long {
      ::raise(SIGKILL);
      return -1;
    });
  });
  ASSERT_EQ(code, -SIGKILL);
  messages.clear();
  EXPECT_TRUE(runScript({"[koniec]"})) << allMessages();
  EXPECT_EQ(state(), "1.0 1/2/ program 1.0");
  EXPECT_FALSE(fs::exists(dst / patch::kBackupDir));
}

}  // namespace
}  // namespace patchtest
