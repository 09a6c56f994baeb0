// What the next transfer settles a dead run's or a failed sync's payroll calls with, and when it
// lets their journal go: only once the disk holds the items and the marks they left (a killed run's
// writes and a failed sync's pages may be in the system's cache alone), and never while the
// journal cannot be read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>

#include "runtime/core/error.h"
#include "runtime/db/damage_notice.h"
#include "runtime/db/file.h"
#include "tests/support/power_cut_disk.h"
#include "tests/zus/transfer/transfer_fixture.h"
#include "zus/transfer/payroll_journal.h"
#include "zus/transfer/payroll_run_journal.h"

namespace transfer_test {
namespace {

std::string lowerName(const std::string& path) {
  std::string name = rt::db::File::nameOf(path);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name;
}

class SettledTransfer : public TransferCompany {
 protected:
  static fs::path companyDir() { return fs::path(suite::tablePath(*suite::findTable("NIEOBEC"))).parent_path(); }
  static std::string journalOf(const std::string& nr) {
    return zus::PayrollJournal::pathFor(companyDir().string(), nr);
  }
  static bool journalLeft() {
    for (const auto& e : fs::directory_iterator(companyDir()))
      if (e.path().filename().string().rfind("PRZEKAZ_", 0) == 0) return true;
    return false;
  }
  // Employees 1 and 2, each with one benefit of 500.00 for 10 days not sent yet. Records of
  // someone outside the company come first in both tables, so that what the transfer writes lies
  // past the tables' first pages, which every opening writes again (the header).
  static constexpr int kFiller = 40;
  void twoBenefits() {
    call("DBCLOSEALL");
    createEmptyTables({"NIEOBEC", "DANE_WE"});
    for (const auto& e : fs::directory_iterator(companyDir()))
      if (e.path().filename().string().rfind("PRZEKAZ_", 0) == 0) fs::remove(e.path());
    for (const char* table : {"NIEOBEC", "DANE_WE"}) {
      openOwn(table, "filler");
      for (int i = 0; i < (std::string(table) == "DANE_WE" ? 10 : 1) * kFiller; ++i)
        suite::appendRecord(std::string(table) == "DANE_WE"
                                ? Fields{{"nr_prac", text("  999")}, {"kod", text("P" + std::to_string(100 + i))}}
                                : benefit("  999", kSickness, 1, 1, day(2025, 2, 10)));
      call("DBCOMMIT");
      call("DBCLOSEAREA");
    }
    add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
    add("NIEOBEC", benefit("    2", kSickness, 500, 10, day(2026, 2, 10)));
  }
  // The benefit in payroll once, its marks saying so (`amount` for `days` days).
  void sentOnce(const char* nr, int recno, int amount = 500, int days = 10) {
    SCOPED_TRACE(std::string("employee") + nr);
    EXPECT_EQ(inputItem(nr, "P001"), amount * 100);
    EXPECT_EQ(inputItem(nr, "D001"), days * 100);
    auto r = record(recno);
    EXPECT_TRUE(r["PLACE"].logical());
    EXPECT_EQ(r["OLD_WART"].num(), amount);
    EXPECT_EQ(r["OLD_DNI"].num(), days);
  }
  // Both benefits sent, then changed to 620.00 for 12 days: the next transfer changes payroll's
  // items in place.
  void bothChanged() {
    run("TO_WRITE");
    for (int r : {kFiller + 1, kFiller + 2}) change("NIEOBEC", r, {{"wartosc", num(620, 2)}, {"l_dni", num(12)}});
  }
};

// A run killed once its payroll calls and their marks are in the system's cache (before its
// syncs), or one whose sync of payroll's items or of the benefit register failed (the system then
// marks the pages clean unwritten, so no later sync carries them; the calls are handed over to the
// employee's journal): the next transfer settles the calls, and a power cut at any moment of the
// failed run or of the settling one, as ext4 may leave the disk, never leaves a benefit sent twice
// or lost, nor a journal the next transfer cannot settle. (A failed sync of items appended, whose
// table header the system dropped too, is the table's own to mend at its next opening.)
TEST_F(SettledTransfer, APowerCutAfterTheSettleOfAKilledRunOrAFailedSyncSendsNothingTwiceAndLosesNothing) {
  enum Before { Killed, SyncFailed };
  struct Case {
    const char* what;
    Before before;
    int nth;             // Killed: at the marks of this call of employee 2
    const char* failing;  // SyncFailed: the file whose first sync fails
  } cases[] = {{"killed once the marks of its last call were written", Killed, 2, nullptr},
               {"killed once the marks of its first call were written", Killed, 1, nullptr},
               {"its sync of the benefit register failed", SyncFailed, 0, "nieobec.dbf"},
               {"its sync of payroll's items failed", SyncFailed, 0, "dane_we.dbf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    twoBenefits();
    const bool changed = c.before == SyncFailed;
    if (changed) bothChanged();
    std::optional<test_support::PowerCutDisk> disk;
    auto never = [](const rt::db::File::Point&) { return false; };
    if (c.before == Killed) {
      // Employee 1 sent whole and synced; the run dies inside employee 2.
      test_support::DiskOfAKilledProcess killed(dir.string());
      ASSERT_TRUE(killedAt("marks", 2 + c.nth, [&] {
        killed.follow();
        run("TO_WRITE");
      }));
      test_support::PowerCutDisk::Options options;
      options.randomStates = 1;
      options.onDisk = killed.onDisk();
      ASSERT_FALSE(options.onDisk.empty());
      disk.emplace(dir.string(), options);
      rt::db::File::setFault(disk->failingSyncs(never));
    } else {
      test_support::PowerCutDisk::Options options;
      options.randomStates = 1;
      disk.emplace(dir.string(), options);
      // The sync of employee 2's calls: they are handed over to his own journal.
      int marks = 0;
      bool failed = false;
      zus::setPayrollStepHook([&](const char* step) { marks += std::string(step) == "marks"; });
      rt::db::File::setFault(disk->failingSyncs([&](const rt::db::File::Point& p) {
        if (failed || marks <= (changed ? 4 : 2) || lowerName(p.path) != c.failing) return false;
        return failed = true;
      }));
      run("TO_WRITE");
      zus::setPayrollStepHook({});
      ASSERT_TRUE(failed);
      EXPECT_TRUE(said("mox`e nie byc` na dysku")) << ::testing::PrintToString(messages);
      try {
        call("DBCLOSEALL");
      } catch (const rt::Error&) {
        // the close says again what the sync said
      }
      rt::db::File::setFault(disk->failingSyncs(never));
    }
    ASSERT_TRUE(journalLeft());
    run("TO_WRITE");  // settles the calls
    EXPECT_FALSE(journalLeft()) << ::testing::PrintToString(messages);
    call("DBCLOSEALL");
    rt::db::File::setFault({});
    disk->stop();
    int states = 0, named = 0;
    disk->forEachState([&](const test_support::PowerCutState& s) {
      SCOPED_TRACE(s.what);
      ++states;
      call("DBCLOSEALL");
      s.writeTo(dir.string());
      runAfterACut();
      if (said("PRZEKAZ_")) {
        ++named;
        return;
      }
      sentOnce("    1", kFiller + 1, changed ? 620 : 500, changed ? 12 : 10);
      sentOnce("    2", kFiller + 2, changed ? 620 : 500, changed ? 12 : 10);
      EXPECT_EQ(rows("DANE_WE").size(), size_t(10 * kFiller + 4)) << "two items of each";
    });
    EXPECT_GT(states, 10);
    EXPECT_EQ(named, 0) << "a power cut leaves no journal the next run cannot settle";
  }
}

// What a settle costs in syncs: payroll's table and the benefit register synced whole before the
// journal goes, and nothing more than a run that finds no call pending syncs besides.
TEST_F(SettledTransfer, ASettleSyncsPayrollAndTheRegisterBeforeItsJournalGoes) {
  twoBenefits();
  ASSERT_TRUE(killedAt("marks", 4, [&] { run("TO_WRITE"); }));
  // The syncs made before the employee's journal (the dead run's, adopted) is removed.
  const std::string journal = lowerName(journalOf("    2"));
  std::vector<std::string> syncs, before;
  rt::db::File::setSyncObserver([&](const std::string& path) { syncs.push_back(lowerName(path)); });
  rt::db::File::setChangeObserver([&](const std::string& path) {
    if (lowerName(path) == journal && !fs::exists(path)) return;
    if (lowerName(path) == journal) before = syncs;
  });
  run("TO_WRITE");
  rt::db::File::setSyncObserver({});
  rt::db::File::setChangeObserver({});
  EXPECT_FALSE(journalLeft());
  for (const char* f : {"dane_we.dbf", "dane_we.cdx", "nieobec.dbf", "nieobec.cdx"})
    EXPECT_NE(std::find(before.begin(), before.end(), f), before.end()) << f << ::testing::PrintToString(before);
  call("DBCLOSEALL");
  sentOnce("    1", kFiller + 1);
  sentOnce("    2", kFiller + 2);
}

// A journal that is there and cannot be read (an EIO from a file server) is no absent journal:
// the employee whose calls it may hold is named and waits, the journal kept, and nothing of him is
// sent again; the others go on. Once it reads again, the next run settles it.
TEST_F(SettledTransfer, AnUnreadableJournalStopsItsEmployeeAndKeepsTheJournal) {
  enum Journal { Own, Run };
  for (const Journal which : {Own, Run}) {
    SCOPED_TRACE(which == Own ? "the employee's own journal" : "a dead run's journal");
    twoBenefits();
    // Employee 1's first call made, the run killed before its marks.
    ASSERT_TRUE(killedAt("payroll", 1, [&] { run("TO_WRITE"); }));
    std::string left;
    for (const auto& e : fs::directory_iterator(companyDir()))
      if (zus::isRunJournalName(e.path().filename().string())) left = e.path().string();
    ASSERT_NE(left, "");
    if (which == Own) {
      fs::rename(left, journalOf("    1"));
      left = journalOf("    1");
    }
    const std::string name = rt::db::File::nameOf(left);
    rt::db::File::setReadFault([&](const rt::db::File& f, uint64_t, size_t) {
      return rt::db::File::nameOf(f.path()) == name ? EIO : 0;
    });
    run("TO_WRITE");
    rt::db::File::setReadFault({});
    EXPECT_TRUE(said("Pracownik nr 1: nie rozliczono przerwanego przesl`ania do PL`AC")) << ::testing::PrintToString(messages);
    EXPECT_TRUE(said(name)) << ::testing::PrintToString(messages);
    EXPECT_TRUE(fs::exists(left));
    EXPECT_EQ(inputItem("    1", "P001"), 50000) << "not sent twice";
    EXPECT_EQ(inputItem("    1", "D001"), 0) << "waits";
    if (which == Own) sentOnce("    2", kFiller + 2);  // a run's journal may hold anyone's calls: all wait

    run("TO_WRITE");
    EXPECT_FALSE(journalLeft()) << ::testing::PrintToString(messages);
    call("DBCLOSEALL");
    sentOnce("    1", kFiller + 1);
    sentOnce("    2", kFiller + 2);
  }
}

// On a file server whose locks are mandatory and belong to the handle that took them (Windows,
// Samba), a read over a byte another handle locked is refused, this process's own other handles
// included: the dead run's journal, whose byte 0 the next holder locks, is read through the handle
// that holds the lock, and its calls are settled, not sent again.
TEST_F(SettledTransfer, ADeadRunsJournalIsReadThroughTheHandleThatLocksIt) {
  twoBenefits();
  // Employee 1's first call made, the run killed before its marks.
  ASSERT_TRUE(killedAt("payroll", 1, [&] { run("TO_WRITE"); }));
  int refused = 0;
  rt::db::File::setReadFault([&](const rt::db::File& f, uint64_t off, size_t len) {
    if (lowerName(f.path()).rfind("przekaz_", 0) != 0) return 0;
    struct flock other = {};
    other.l_type = F_WRLCK;
    other.l_whence = SEEK_SET;
    other.l_start = off_t(off);
    other.l_len = off_t(std::max<size_t>(len, 1));
    if (::fcntl(f.fd(), F_OFD_GETLK, &other) != 0 || other.l_type == F_UNLCK) return 0;
    ++refused;
    return EACCES;
  });
  run("TO_WRITE");
  rt::db::File::setReadFault({});
  EXPECT_FALSE(journalLeft()) << ::testing::PrintToString(messages);
  EXPECT_EQ(refused, 0) << "no journal read over another handle's lock";
  call("DBCLOSEALL");
  sentOnce("    1", kFiller + 1);
  sentOnce("    2", kFiller + 2);
}

}  // namespace
}  // namespace transfer_test
