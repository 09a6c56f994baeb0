// A calculation run that returned is on the disk: the register it wrote is synced once, when the
// run closes its tables, not employee by employee.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/runtime/db/helpers/temp_dir.h"
#include "tests/support/power_cut_disk.h"
#include "tests/zus/calc/run_fixture.h"

namespace calcrun_test {
namespace {

TEST_F(RunCompany, WhatARunWroteIsOnTheDiskWhenItReturnsSyncedOnceAtItsEnd) {
  std::optional<test_support::PowerCutDisk> disk;
  start([&] {
    register_({{3, {{"status", num(2)}}}, {3, {{"status", num(94)}}}, {4, {{"status", num(2)}}}});
    disk.emplace(dir);
    calculate();
  });
  disk->stop();
  EXPECT_EQ(numbers("status"), (std::vector<double>{4, 4, 4}));
  // The register's files as a power cut right after the run keeps them: as they are.
  const test_support::PowerCutState kept = disk->lostNow();
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("NIEOBEC.", 0) != 0) continue;
    ++files;
    EXPECT_EQ(kept.file(name), rt::db::testing::readFile(e.path().string())) << name;
  }
  EXPECT_GE(files, 2);
  // Its syncs come after its last write.
  size_t lastChange = 0, syncs = 0, firstSync = disk->points();
  for (size_t p = 0; p < disk->points(); ++p) {
    const std::string& name = disk->pointName(p);
    if (name.find("before the sync of") == 0) {
      ++syncs;
      firstSync = std::min(firstSync, p);
    } else if (name.find("before a change of NIEOBEC") == 0) {
      lastChange = p;
    }
  }
  EXPECT_LE(syncs, size_t(files));
  EXPECT_GT(firstSync, lastChange);
}

}  // namespace
}  // namespace calcrun_test
