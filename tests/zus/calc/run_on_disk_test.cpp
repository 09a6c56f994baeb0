// A calculation run that returned is on the disk: the register it wrote is synced once, when the
// run closes its tables, not employee by employee.
#include <algorithm>
#include <cerrno>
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

// The summary comes once what the run wrote is on the disk: a power cut while it is shown keeps
// every result it counts, records and memos alike (the tables' close after it changes no record).
TEST_F(RunCompany, TheSummaryComesOnceTheResultsAreOnTheDisk) {
  std::optional<test_support::PowerCutDisk> disk;
  std::optional<test_support::PowerCutState> duringSummary;
  start([&] {
    register_({{3, {{"status", num(2)}}}, {3, {{"status", num(94)}}}, {4, {{"status", num(2)}}}});
    disk.emplace(dir);
    rt::functions().add("SKONCZYLEM", [&](rt::Args&) {
      duringSummary = disk->lostNow();
      return rt::Value();
    });
    calculate();
  });
  disk->stop();
  ASSERT_TRUE(duringSummary);
  EXPECT_EQ(numbers("status"), (std::vector<double>{4, 4, 4}));
  for (const char* name : {"NIEOBEC.dbf", "NIEOBEC.fpt"}) {
    const std::string now = rt::db::testing::readFile((std::filesystem::path(dir) / name).string());
    const std::optional<std::string> kept = duringSummary->file(name);
    ASSERT_TRUE(kept) << name;
    // The records (past the table's header, whose date and mark the close may change) and the memos.
    const size_t from = std::string(name).ends_with(".dbf") ? size_t(uint8_t(now[8])) | size_t(uint8_t(now[9])) << 8 : 0;
    EXPECT_EQ(kept->substr(std::min(from, kept->size())), now.substr(from)) << name;
  }
}

// A sync of the register failing at the run's commit: the summary says the results may not be on
// the disk, naming the file.
TEST_F(RunCompany, ASyncFailingAtTheRunsCommitIsSaidInTheSummary) {
  start([&] {
    register_({{3, {{"status", num(2)}}}, {4, {{"status", num(2)}}}});
    rt::db::File::setFault([](const rt::db::File::Point& p) {
      return p.call == rt::db::File::Call::Sync && rt::db::File::nameOf(p.path) == "NIEOBEC.dbf" ? ENOSPC : 0;
    });
    try {
      calculate();
    } catch (const rt::Error&) {
      // the tables' close at the run's end says it again
    }
    rt::db::File::setFault({});
  });
  ASSERT_GE(summary.size(), 2u);
  EXPECT_EQ(summary[summary.size() - 2], "Wyniki obliczen` moga` nie byc` zapisane na dysku:");
  EXPECT_EQ(summary.back(), "plik NIEOBEC.dbf: brak miejsca na dysku");
}

// Every table the run wrote is committed, each whatever the others' commits did, and the summary
// names every one whose sync failed.
TEST_F(RunCompany, EveryTableWhoseCommitFailsIsNamedInTheSummary) {
  std::vector<std::string> failing;
  // The basis from the archive as the fixture gives it; the employee's record is written too (its
  // number written back), so that the run has two tables to commit.
  rt::functions().add("PODST_OBL", [&](rt::Args&) {
    rt::db::WorkArea& n = *rt::db::workAreas().byAlias("nieobec");
    rt::db::WorkArea& main = *rt::db::workAreas().byAlias("main");
    rt::context().memvars.assign("podstawa", num(knownBasis, 2));
    n.put(size_t(n.fieldIndex("suma")), num(knownBasis * 30, 2));
    n.put(size_t(n.fieldIndex("druk_podst")), num(knownBasis, 2));
    const size_t nr = size_t(main.fieldIndex("nr_prac"));
    main.put(nr, main.get(nr));
    return flag(true);
  });
  start([&] {
    register_({{3, {{"status", num(2)}}}, {4, {{"status", num(2)}}}});
    rt::db::File::setFault([&](const rt::db::File::Point& p) {
      if (p.call != rt::db::File::Call::Sync) return 0;
      const std::string name = rt::db::File::nameOf(p.path);
      if (name.size() < 4 || name.substr(name.size() - 4) != ".dbf") return 0;
      if (std::find(failing.begin(), failing.end(), name) == failing.end()) failing.push_back(name);
      return ENOSPC;
    });
    try {
      calculate();
    } catch (const rt::Error&) {
      // the tables' close at the run's end says it again
    }
    rt::db::File::setFault({});
  });
  ASSERT_GE(failing.size(), 2u) << "the run commits more than one table";
  const auto header = std::find(summary.begin(), summary.end(), "Wyniki obliczen` moga` nie byc` zapisane na dysku:");
  ASSERT_NE(header, summary.end());
  std::vector<std::string> named(header + 1, summary.end());
  std::vector<std::string> expected;
  for (const std::string& name : failing) expected.push_back("plik " + name + ": brak miejsca na dysku");
  std::sort(named.begin(), named.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(named, expected);
}

}  // namespace
}  // namespace calcrun_test
