// The transfer to payroll and the register's take-back killed at each step of each payroll call
// and once the employee's calls are on the disk: after a restart and another transfer, payroll
// holds every value exactly once and the marks say so.
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <fstream>
#include <optional>

#include "console/error_text.h"
#include "runtime/db/file.h"
#include "runtime/term/terminal.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/fault_points.h"
#include "tests/support/scoped_functions.h"
#include "zus/register/browse_entry.h"
#include "suite/tables/option_tables.h"
#include "tests/zus/moment_locks.h"
#include "tests/zus/transfer/transfer_fixture.h"
#include "zus/transfer/payroll_journal.h"
#include "zus/transfer/payroll_run_journal.h"
#include "zus/transfer/to_payroll.h"

namespace transfer_test {
namespace {

class KilledPayrollTransfer : public TransferCompany {
 protected:
  static fs::path companyDir() { return fs::path(suite::tablePath(*suite::findTable("NIEOBEC"))).parent_path(); }
  static std::string journalOf(const std::string& nr) {
    return zus::PayrollJournal::pathFor(companyDir().string(), nr);
  }
  // PACK of the benefit register, as an update script's _DB_PACK does it.
  static void packRegister() {
    const suite::TableDef* def = suite::findTable("NIEOBEC");
    call("DBUSEAREA", {yes(), rt::Value(), text(suite::tablePath(*def) + ".dbf"), text("packer"), yes(false),
                       yes(false)});
    call("__DBPACK");
    call("DBCLOSEAREA");
  }
  // The register opened on the employee and left at once.
  void openRegister(const std::string& nr) {
    int chosen = 0;
    test_support::ScopedFunctions stand("WYB_PRAC", [&](rt::Args&) {
      if (chosen++ > 0) return text("");
      call("DBSELECTAREA", {text("main")});
      call("ORDSETFOCUS", {num(1)});
      call("DBSEEK", {text(nr)});
      return text(nr);
    });
    stand.replace("DBE_NB", [](rt::Args&) { return num(0); });
    stand.replace("NB_ZAS", [](rt::Args&) { return text(""); });
    stand.replace("LOAD_TEKST", [](rt::Args&) { return text(""); });
    messages.clear();
    zus::WPROW_NB();
  }
  // Employee 1 with one benefit of 500.00 for 10 days, 3 of them arrears, as `what` ("a send",
  // "a change", "a Ctrl+F3") finds it: not sent yet, sent and then changed to 620.00 for 12 days,
  // or sent. Made once for `what`, then its files are put back (the tables closed).
  void benefitBefore(const std::string& what) {
    call("DBCLOSEALL");
    fs::remove(journalOf("    1"));
    const fs::path kept = dir / "kept";
    if (what == madeFor) {
      for (const auto& e : fs::directory_iterator(kept))
        fs::copy_file(e.path(), companyDir() / e.path().filename(), fs::copy_options::overwrite_existing);
      return;
    }
    createEmptyTables({"NIEOBEC", "DANE_WE", "MAIN"});
    add("MAIN", {{"nr_prac", text("    1")}, {"nazwisko", text("Kowalski")}, {"status", num(1)}});
    add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10), {{"dni_rob", num(3)}}));
    if (what != "a send") run("TO_WRITE");
    if (what == "a change") change("NIEOBEC", 1, {{"wartosc", num(620, 2)}, {"l_dni", num(12)}});
    call("DBCLOSEALL");
    fs::remove_all(kept);
    fs::create_directories(kept);
    for (const auto& e : fs::directory_iterator(companyDir()))
      for (const char* table : {"NIEOBEC.", "DANE_WE.", "MAIN."})
        if (e.path().filename().string().rfind(table, 0) == 0) fs::copy_file(e.path(), kept / e.path().filename());
    madeFor = what;
  }
  std::string madeFor;
  static bool journalLeft() {
    for (const auto& e : fs::directory_iterator(companyDir()))
      if (e.path().filename().string().rfind("PRZEKAZ_", 0) == 0) return true;
    return false;
  }
};

TEST_F(KilledPayrollTransfer, EveryPayrollItemHoldsOneSendAfterAKillAtAnyStep) {
  // Each benefit is sent with 3 arrears days, so that one change reaches three payroll items.
  // What happens to the register between the kill and the restart:
  enum Between { Nothing, Edited, Deleted, Packed };
  // Packed: another employee's benefit stored before the killed one is deleted and the table
  // packed, so that the killed benefit and the employee's next one (of another kind, sent to
  // P010 and D010) take lower record numbers.
  struct Case {
    const char* what;
    int calls;                      // payroll calls of the killed operation
    Between between;
    int amount, current, arrears;   // what payroll must hold in the end (hundredths)
  } cases[] = {{"a send", 3, Nothing, 50000, 700, 300},
               {"a change", 6, Nothing, 62000, 900, 300},
               // Another benefit of the same kind in the same items, deleted: its values are taken
               // back first, then the changed one's, and the new ones sent to the same items.
               {"a change, another benefit deleted", 8, Nothing, 62000, 900, 300},
               {"a deletion taken back", 3, Nothing, 0, 0, 0},
               {"a Ctrl+F3", 3, Nothing, 50000, 700, 300},
               {"a change", 6, Edited, 70000, 1200, 300},
               {"a change", 6, Deleted, 0, 0, 0},
               {"a send", 5, Packed, 50000, 700, 300},
               {"a change", 6, Packed, 62000, 900, 300}};
  const char* betweenName[] = {"", ", edited after the kill", ", deleted after the kill",
                               ", a benefit stored before it deleted and packed after the kill"};
  for (const Case& c : cases)
    for (const std::string step : {"intent", "payroll", "marks", "synced"})
      // The employee's calls reach the disk together, once.
      for (int nth = 1; nth <= (step == "synced" ? 1 : c.calls); ++nth) {
        SCOPED_TRACE(std::string(c.what) + betweenName[c.between] + ", killed at " + step + " of call " +
                     std::to_string(nth));
        call("DBCLOSEALL");
        createEmptyTables({"NIEOBEC", "DANE_WE", "MAIN"});
        add("MAIN", {{"nr_prac", text("    1")}, {"nazwisko", text("Kowalski")}, {"status", num(1)}});
        const bool packed = c.between == Packed;
        if (packed) {
          add("MAIN", {{"nr_prac", text("    2")}, {"nazwisko", text("Nowak")}, {"status", num(1)}});
          add("NIEOBEC", benefit("    2", kSickness, 300, 5, day(2026, 2, 10), {{"status", num(zus::stat_n_obl)}}));
        }
        add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10), {{"dni_rob", num(3)}}));
        if (packed)
          add("NIEOBEC", benefit("    1", kSickness2, 200, 4, day(2026, 2, 10), {{"od", day(2026, 1, 25)}}));
        std::string what = c.what;
        const bool otherDeleted = what == "a change, another benefit deleted";
        if (otherDeleted)
          add("NIEOBEC", benefit("    1", kSickness, 100, 2, day(2026, 2, 11), {{"od", day(2026, 1, 25)}}));
        const int killedRecord = packed ? 2 : 1;
        if (what != "a send") run("TO_WRITE");
        if (what.starts_with("a change"))
          change("NIEOBEC", killedRecord, {{"wartosc", num(620, 2)}, {"l_dni", num(12)}});
        if (otherDeleted) removeRecord("NIEOBEC", 2);
        if (what == "a deletion taken back") removeRecord("NIEOBEC", killedRecord);

        bool killed = killedAt(step.c_str(), nth, [&] {
          if (what == "a Ctrl+F3") ctrlF3(true);
          else run("TO_WRITE");
        });
        ASSERT_TRUE(killed);
        if (c.between == Edited) change("NIEOBEC", killedRecord, {{"wartosc", num(700, 2)}, {"l_dni", num(15)}});
        if (c.between == Deleted) removeRecord("NIEOBEC", killedRecord);
        if (packed) {
          removeRecord("NIEOBEC", 1);
          packRegister();
        }
        // Restarted: the transfer runs again, and once more with nothing left to do.
        for (int again = 0; again < 2; ++again) {
          run("TO_WRITE");
          EXPECT_EQ(inputItem("    1", "P001"), c.amount);
          EXPECT_EQ(inputItem("    1", "D001"), c.current);
          EXPECT_EQ(inputItem("    1", "D005"), c.arrears);
          if (packed) {
            EXPECT_EQ(inputItem("    1", "P010"), 20000);
            EXPECT_EQ(inputItem("    1", "D010"), 400);
          }
          EXPECT_EQ(summaryLine(3), "Nie stwierdzono bl`e`do`w krytycznych!");
        }
        auto r = record(1);
        EXPECT_EQ(r["PLACE"].logical(), c.amount != 0);
        EXPECT_EQ(r["OLD_WART"].num() * 100, c.amount);
        if (otherDeleted) {
          EXPECT_FALSE(record(2)["PLACE"].logical()) << "the deleted benefit's values are out of payroll";
        }
        EXPECT_FALSE(journalLeft());
      }
}

// Ctrl+F3 killed at each step of each of its three take-back calls (amount, current days, arrears
// days), then the register opened on the employee: the benefit is left as Ctrl+F3 leaves it, not
// sent and payroll holding nothing of it, without a word; the next transfer sends it whole. When
// payroll changed the item since, the register says that the take-back is not settled; when
// payroll's item is held elsewhere, that the Ctrl+F3 is not finished.
TEST_F(KilledPayrollTransfer, TheRegisterOpeningAnEmployeeFinishesACtrlF3KilledAtAnyStep) {
  struct Case {
    const char* step;
    int nth;
    int payrollChangedTo = -1;  // P001 changed by payroll after the kill; -1: left alone
    bool itemHeld = false;      // P001 locked by another workstation when the register opens
  };
  std::vector<Case> cases;
  for (const char* step : {"intent", "payroll", "marks"})
    for (int nth = 1; nth <= 3; ++nth) cases.push_back({step, nth});
  cases.push_back({"synced", 1});  // its three calls on the disk together, their intents not cleared yet
  cases.push_back({"payroll", 1, 12300});
  cases.push_back({"intent", 1, -1, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("killed at ") + c.step + " of call " + std::to_string(c.nth) +
                 (c.payrollChangedTo >= 0 ? ", the item changed since by payroll" : "") +
                 (c.itemHeld ? ", the item held elsewhere" : ""));
    call("DBCLOSEALL");
    createEmptyTables({"NIEOBEC", "DANE_WE", "MAIN_2"});
    fs::remove(journalOf("    1"));
    add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10), {{"dni_rob", num(3)}}));
    run("TO_WRITE");
    ASSERT_TRUE(killedAt(c.step, c.nth, [&] { ctrlF3(true); }));
    if (c.payrollChangedTo >= 0) change("DANE_WE", 1, {{"wartosc", text(suite::encodeInputValue(c.payrollChangedTo))}});

    if (c.itemHeld) {
      openOwn("DANE_WE", "otherinput");
      ASSERT_TRUE(call("DBRLOCK", {num(1)}).logicalOr(false));
    }
    openRegister("    1");
    if (c.itemHeld) {
      call("DBSELECTAREA", {text("otherinput")});
      call("DBCLOSEAREA");
      EXPECT_TRUE(said("nie dokon`czono oznaczenia zasil`ku do ponownego przepisania (Ctrl_F3)"))
          << ::testing::PrintToString(messages);
      EXPECT_TRUE(record(1)["PLACE"].logical()) << "still sent, as payroll holds it";
      EXPECT_EQ(inputItem("    1", "P001"), 50000);
      continue;
    }
    auto r = record(1);
    if (c.payrollChangedTo >= 0) {
      EXPECT_TRUE(said("Przekazanie zasil`ko`w pracownika nr 1 do pl`ac zostal`o przerwane"));
      EXPECT_TRUE(said("dziennik PRZEKAZ_2020202031.JRN"));
      EXPECT_TRUE(said("\"Przekazanie do pl`ac\" dla tego pracownika"));
      EXPECT_EQ(r["OLD_WART"].num(), 500);
      EXPECT_TRUE(journalLeft());
      continue;
    }
    EXPECT_FALSE(said("przerwane")) << ::testing::PrintToString(messages);
    EXPECT_FALSE(said("Ctrl_F3")) << ::testing::PrintToString(messages);
    EXPECT_FALSE(r["PLACE"].logical()) << "not sent";
    EXPECT_EQ(r["OLD_WART"].num(), 0);
    EXPECT_EQ(r["OLD_DNI"].num(), 0);
    for (const char* item : {"P001", "D001", "D005"}) EXPECT_EQ(inputItem("    1", item), 0) << item;
    EXPECT_FALSE(journalLeft());

    run("TO_WRITE");
    EXPECT_EQ(inputItem("    1", "P001"), 50000);
    EXPECT_EQ(inputItem("    1", "D001"), 700);
    EXPECT_EQ(inputItem("    1", "D005"), 300);
    EXPECT_TRUE(record(1)["PLACE"].logical());
  }
}

// A send, a change sent again and a Ctrl+F3, killed at each point of the failure seam in turn
// (every call that changes the disk or takes a lock, and the moment after the last one): after the
// register's opening and another transfer payroll holds every value exactly once, the marks say
// so and no journal is left.
TEST_F(KilledPayrollTransfer, EveryPayrollItemHoldsOneSendAfterAKillAtAnyCall) {
  struct Case {
    const char* what;
    int amount, current;  // what payroll holds in the end (hundredths; 300 arrears)
  } cases[] = {{"a send", 50000, 700}, {"a change", 62000, 900}, {"a Ctrl+F3", 50000, 700}};
  for (const Case& c : cases) {
    const std::string what = c.what;
    int kills = 0;
    for (int k = 1; k < 300; ++k) {
      SCOPED_TRACE(what + ", killed at point " + std::to_string(k));
      benefitBefore(what);
      call("DBCLOSEALL");
      const int code = rt::db::testing::killedAtPoint(k, rt::db::testing::anyPoint, [&] {
        if (what == "a Ctrl+F3") ctrlF3(true);
        else run("TO_WRITE");
        return 0;
      });
      if (code == 0) break;  // the operation ended before its (k - 1)-th point
      ASSERT_EQ(code, -SIGKILL);
      ++kills;
      openRegister("    1");
      run("TO_WRITE");
      EXPECT_EQ(inputItem("    1", "P001"), c.amount);
      EXPECT_EQ(inputItem("    1", "D001"), c.current);
      EXPECT_EQ(inputItem("    1", "D005"), 300);
      EXPECT_EQ(summaryLine(3), "Nie stwierdzono bl`e`do`w krytycznych!");
      auto r = record(1);
      EXPECT_TRUE(r["PLACE"].logical());
      EXPECT_EQ(r["OLD_WART"].num() * 100, c.amount);
      EXPECT_FALSE(journalLeft());
    }
    EXPECT_GE(kills, 10) << what;
  }
}

// A send, a change sent again and a Ctrl+F3, with their k-th call of the failure seam failing (a
// write, a removal or a sync failing, a lock held elsewhere) for each k in turn: unless it was made
// whole the clerk is told what failed, no moment lock of NIEOBEC, DANE_WE or MAIN stays taken, and
// after the register's opening and another transfer payroll agrees with the marks; where no lock
// was refused, payroll then holds every value exactly once.
TEST_F(KilledPayrollTransfer, AnOperationFailingAtAnyCallEndsWithPayrollAgreeingWithTheMarks) {
  struct Case {
    const char* what;
    int amount, current;  // what payroll holds once the operation is made (hundredths; 300 arrears)
  } cases[] = {{"a send", 50000, 700}, {"a change", 62000, 900}, {"a Ctrl+F3", 0, 0}};
  const std::vector<std::string> tables{(companyDir() / "NIEOBEC").string(), (companyDir() / "DANE_WE").string(),
                                        (companyDir() / "MAIN").string()};
  for (const Case& c : cases) {
    const std::string what = c.what;
    int failures = 0;
    for (int k = 1; k < 300; ++k) {
      SCOPED_TRACE(what + ", call " + std::to_string(k) + " failing");
      benefitBefore(what);

      std::optional<std::string> failed;
      std::string said;
      {
        suite::OptionTables option;  // as the menu runs it: what it left open goes when it ends
        {
          // Ctrl+F3 comes from the register, which opened its tables and holds the employee already.
          if (what == "a Ctrl+F3") openAsTheRegister(true);
          rt::db::testing::SeamProbe probe(rt::db::testing::anyPoint, k);
          try {
            if (what == "a Ctrl+F3") pressCtrlF3();
            else run("TO_WRITE", {rt::term::K_ENTER, rt::term::K_ENTER});  // the second for a table in use
          } catch (const rt::Error& e) {
            for (const std::string& line : con::errorLines(e)) said += line + "\n";
          }
          failed = probe.failed();
        }
        if (failed) {
          EXPECT_EQ(company_test::momentLocksTaken(tables), "") << *failed;
        }
      }
      while (h.keysLeft() > 0) rt::term::keyboard().inkey();  // the keys a failure left unread
      if (!failed) break;
      ++failures;
      for (const std::string& m : messages) said += m + "\n";
      // The run's summary tells of a benefit not sent, an employee held elsewhere, a critical or
      // a network error.
      if (summaryLine(1).ends_with(" 0") || !summaryLine(2).ends_with(" 0") ||
          summaryLine(3).find("krytyczne w") != std::string::npos || summaryLine(4).rfind("Nie", 0) != 0)
        for (const std::string& line : summary) said += line + "\n";
      call("DBCLOSEALL");
      const bool made = inputItem("    1", "P001") == c.amount && inputItem("    1", "D001") == c.current &&
                        record(1)["PLACE"].logical() == (c.amount != 0);
      if (!made) {
        EXPECT_NE(said, "") << "the clerk is told of " << *failed;
      }

      openRegister("    1");
      run("TO_WRITE");
      if (failed->rfind("lock", 0) == 0) {
        // A payroll item refused for its lock is a network error of the run: the record waits
        // for the next calculation (its status says so), and its marks say what payroll holds.
        auto r = record(1);
        const bool sent = r["PLACE"].logical();
        EXPECT_EQ(inputItem("    1", "P001"), sent ? std::lround(r["OLD_WART"].num() * 100) : 0) << *failed;
        const int days = inputItem("    1", "D001") + inputItem("    1", "D005");
        EXPECT_EQ(days, sent ? std::lround(r["OLD_DNI"].num() * 100) : 0) << *failed;
        EXPECT_FALSE(journalLeft()) << *failed;
        continue;
      }
      const bool resent = what == "a Ctrl+F3";
      EXPECT_EQ(inputItem("    1", "P001"), resent ? 50000 : c.amount) << *failed;
      EXPECT_EQ(inputItem("    1", "D001"), resent ? 700 : c.current) << *failed;
      EXPECT_EQ(inputItem("    1", "D005"), 300) << *failed;
      EXPECT_EQ(summaryLine(3), "Nie stwierdzono bl`e`do`w krytycznych!") << *failed;
      EXPECT_TRUE(record(1)["PLACE"].logical()) << *failed;
      EXPECT_FALSE(journalLeft()) << *failed;
    }
    EXPECT_GE(failures, 10) << what;
  }
}

TEST_F(KilledPayrollTransfer, JournalsOfEmployeesARunOverAllDidNotHandleAreNamedAtItsEnd) {
  zus::PayrollIntent sent;
  sent.recno = 1;
  sent.routine = "SAV_SKL";
  sent.item = "P001";
  sent.change = 50000;
  sent.after = 50000;
  sent.benefit = {kSickness, "20260110", "20260119", "20260210"};
  for (const char* nr : {"    9", "    2"}) {
    sent.nr = nr;
    zus::PayrollJournal::write(journalOf(nr), sent);
  }
  { std::ofstream(journalOf("    8"), std::ios::binary) << "ZAMIAR\n"; }  // cut off: no call made
  openOwn("MAIN", "othermain");
  call("DBGOTO", {num(2)});
  ASSERT_TRUE(call("DBRLOCK", {num(2)}).logicalOr(false));

  range = 3;
  oneEmployee = "    1";
  run("TO_WRITE");
  EXPECT_FALSE(said("PRZEKAZ_")) << "a run over one employee names no other";

  range = 1;
  run("TO_WRITE");
  EXPECT_TRUE(said("Pracownik nr 9 (brak w danych pl`acowych): PRZEKAZ_2020202039.JRN, pozycja P001 w PL`ACACH "
                   "przed przesl`aniem brak pozycji, po nim 500.00."));
  // Employee 2 is held by another workstation: his journal is its own, no error of the run.
  EXPECT_TRUE(said("Pracownik nr 2: PRZEKAZ_2020202032.JRN - w ux`yciu na innym stanowisku, nie sprawdzono."));
  EXPECT_FALSE(said("nr 8"));
  EXPECT_EQ(summaryLine(3), "Podczas przepisywania zasil`ko`w wysta`pil`y bl`e`dy krytyczne w 1 przypadku !");
  EXPECT_TRUE(fs::exists(journalOf("    9")));
  EXPECT_TRUE(fs::exists(journalOf("    2")));
  EXPECT_TRUE(fs::exists(journalOf("    8"))) << "not removed without holding its employee";
  call("DBSELECTAREA", {text("othermain")});
  call("DBCLOSEAREA");
}

// A killed run's journal that no holder of an employee will ever take over: one of an employee no
// longer in MAIN, and one damaged by one byte. A run over all employees names it, and keeps it.
TEST_F(KilledPayrollTransfer, RunJournalsNoEmployeeTakesOverAreNamedByARunOverAll) {
  const struct {
    const char* what;
    bool employeeRemoved, damaged;
    std::string named;  // what the line naming the journal begins with
  } cases[] = {
      {"its employee removed from MAIN", true, false, "Pracownik nr 1 (brak w danych pl`acowych): "},
      {"damaged by one byte", false, true, "Dziennik "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    benefitBefore("a send");
    ASSERT_TRUE(killedAt("intent", 1, [&] { run("TO_WRITE"); }));
    std::optional<fs::path> left;
    for (const auto& e : fs::directory_iterator(companyDir()))
      if (zus::isRunJournalName(e.path().filename().string())) left = e.path();
    ASSERT_TRUE(left);
    if (c.damaged) {
      std::fstream f(*left, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(20).put('#');
    }
    if (c.employeeRemoved) {
      createEmptyTables({"MAIN"});
      add("MAIN", {{"nr_prac", text("    2")}, {"nazwisko", text("Nowak")}, {"status", num(1)}});
    }

    run("TO_WRITE");
    const std::string name = left->filename().string();
    EXPECT_TRUE(said(c.named + name + (c.damaged ? ": uszkodzony plik dziennika." : ", pozycja P001 w PL`ACACH")));
    EXPECT_EQ(summaryLine(3), "Podczas przepisywania zasil`ko`w wysta`pil`y bl`e`dy krytyczne w 1 przypadku !");
    EXPECT_TRUE(fs::exists(*left));
    call("DBCLOSEALL");
    fs::remove(*left);
  }
}

TEST_F(KilledPayrollTransfer, AJournalThatCannotBeSettledKeepsItsEmployeeWaiting) {
  // The first send of record 1 (P001 500.00), noted and then killed.
  zus::PayrollIntent sent;
  sent.nr = "    1";
  sent.recno = 1;
  sent.routine = "SAV_SKL";
  sent.item = "P001";
  sent.change = 50000;
  sent.after = 50000;
  sent.marks.place = true;
  sent.marks.kind = kSickness;
  sent.marks.amount = 500;
  sent.benefit = {kSickness, "20260110", "20260119", "20260210"};
  struct Case {
    const char* what;
    std::string journal;  // the text left, or "" for `sent` written whole
    int payrollHeld;      // P001 when the run starts
    bool heldElsewhere;   // another workstation holds the employee
    bool settled;         // the run settles it and sends the benefit once
    const char* said;
    bool benefitGone = false;  // the register holds another benefit under its number (a PACK)
  } cases[] = {
      {"cut off while written", "ZAMIAR\n    1\t1\tSAV_S", 0, false, true, nullptr},
      {"damaged", "ZAMIAR\n    1\t1\tSAV_SKL\tP001\t90000\t-\t90000\nT\tZ01\t900.00\t0.00\t-\nKONIEC 00000000\n", 0,
       false, false, "uszkodzony plik dziennika PRZEKAZ_2020202031.JRN"},
      {"the item changed since by payroll", "", 12345, false, false,
       "pozycja P001 w PL`ACACH ma 123.45, a przed przesl`aniem brak pozycji i po nim 500.00"},
      {"the employee held elsewhere", "", 50000, true, false, nullptr},
      {"its benefit deleted and packed away", "", 50000, false, false,
       "zasil`ku z dziennika (zapis nr 1) nie ma jux` w rejestrze, a pozycja P001 w PL`ACACH ma 500.00 po jego przesl`aniu",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call("DBCLOSEALL");
    createEmptyTables({"NIEOBEC", "DANE_WE"});
    add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10),
                           c.benefitGone ? Fields{{"od", day(2026, 1, 12)}} : Fields{}));
    if (c.payrollHeld)
      add("DANE_WE", {{"nr_prac", text("    1")}, {"kod", text("P001")}, {"wartosc", text(suite::encodeInputValue(c.payrollHeld))}});
    const std::string path = journalOf("    1");
    if (c.journal.empty()) zus::PayrollJournal::write(path, sent);
    else {
      std::ofstream out(path, std::ios::binary);
      out << c.journal;
    }
    std::string before = c.journal.empty() ? "" : c.journal;
    if (c.heldElsewhere) {
      openOwn("MAIN", "othermain");
      call("DBGOTO", {num(1)});
      ASSERT_TRUE(call("DBRLOCK", {num(1)}).logicalOr(false));
    }
    run("TO_WRITE");
    if (c.heldElsewhere) {
      call("DBSELECTAREA", {text("othermain")});
      call("DBCLOSEAREA");
      EXPECT_EQ(summaryLine(2), "Liczba pracowniko`w o niedoste`pnych danych: 1");
    }
    if (c.said) {
      EXPECT_TRUE(said("Pracownik nr 1: nie rozliczono przerwanego przesl`ania do PL`AC"));
      EXPECT_TRUE(said(c.said));
      EXPECT_TRUE(said("dziennik: PRZEKAZ_2020202031.JRN"));
      EXPECT_EQ(summaryLine(3), "Podczas przepisywania zasil`ko`w wysta`pil`y bl`e`dy krytyczne w 1 przypadku !");
    }
    EXPECT_EQ(inputItem("    1", "P001"), c.settled ? 50000 : c.payrollHeld) << "nothing else of the employee sent";
    EXPECT_EQ(fs::exists(path), !c.settled) << "a journal not settled stays";
    EXPECT_EQ(record(1)["PLACE"].logical(), c.settled);
    if (!c.settled && c.heldElsewhere) {
      // Released, the next run finds payroll holding the send and writes its marks.
      run("TO_WRITE");
      EXPECT_EQ(inputItem("    1", "P001"), 50000);
      EXPECT_TRUE(record(1)["PLACE"].logical());
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

TEST_F(KilledPayrollTransfer, ACallNeitherMarkedNorGivenBackStopsTheEmployeeUntilTheNextRun) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  add("NIEOBEC", benefit("    1", kSickness, 100, 2, day(2026, 2, 11)));
  {
    // The marks of the first payroll call cannot be written, and payroll refuses to give it back.
    MarksWriteFault fault;
    company_test::Replacements stand;
    stand.replace("DEL_SKL", [](rt::Args&) { return num(1); });
    run("TO_WRITE");
    ASSERT_TRUE(fault.fired);
  }
  EXPECT_TRUE(said("Nie udal`o sie` cofna`c` wartos`ci 500.00 pozycji P001"));
  EXPECT_TRUE(said("poprzednie przesl`anie pracownika nie jest rozliczone"));
  EXPECT_EQ(inputItem("    1", "P001"), 50000) << "nothing more of the employee was sent";
  EXPECT_FALSE(record(1)["PLACE"].logical());
  EXPECT_TRUE(fs::exists(journalOf("    1")));

  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 60000);
  EXPECT_EQ(inputItem("    1", "D001"), 1200);
  EXPECT_EQ(summaryLine(3), "Nie stwierdzono bl`e`do`w krytycznych!");
  EXPECT_FALSE(journalLeft());
}

// A sync of payroll's item or of the record's marks fails (a full export or a quota fails the
// flush): the call's intent is not cleared but kept for the employee's next run, the clerk is told
// the send may not be on the disk, and the next run settles the call: payroll holds it once.
TEST_F(KilledPayrollTransfer, ACallWhoseItemOrMarksCouldNotBeSyncedStaysPendingForTheNextRun) {
  for (const std::string failing : {"DANE_WE.dbf", "NIEOBEC.dbf"}) {
    SCOPED_TRACE(failing);
    benefitBefore("a send");
    messages.clear();
    rt::db::File::setFault([&](const rt::db::File::Point& p) {
      return p.call == rt::db::File::Call::Sync && rt::db::File::nameOf(p.path) == failing ? ENOSPC : 0;
    });
    try {
      run("TO_WRITE");
    } catch (const rt::Error&) {
      // the tables' close at the run's end says again what the sync said
    }
    rt::db::File::setFault({});
    try {
      call("DBCLOSEALL");
    } catch (const rt::Error&) {
    }
    EXPECT_TRUE(said("mox`e nie byc` na dysku (plik " + failing));
    EXPECT_TRUE(fs::exists(journalOf("    1"))) << "the call stays pending";
    run("TO_WRITE");
    EXPECT_EQ(inputItem("    1", "P001"), 50000);
    EXPECT_EQ(inputItem("    1", "D001"), 700);
    EXPECT_TRUE(record(1)["PLACE"].logical());
    EXPECT_FALSE(journalLeft());
  }
}

}  // namespace
}  // namespace transfer_test
