// The transfer to payroll on a small company: what reaches the payroll input items, how a
// changed, deleted or locked benefit is handled, and how the run ends when the user leaves.
#include <cerrno>
#include <map>

#include "runtime/db/file.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/term/terminal.h"
#include "suite/forms/display_text.h"
#include "tests/zus/transfer/transfer_fixture.h"
#include "zus/transfer/payroll_journal.h"
#include "zus/transfer/to_payroll.h"

namespace transfer_test {
namespace {

using rt::term::K_ENTER;
using rt::term::K_ESC;

using PayrollTransfer = TransferCompany;

TEST(PayrollSlotMaps, MapBenefitSlotsToDaysSlots) {
  struct Case {
    int slot, current, arrears;
  } cases[] = {{1, 1, 5},  {2, 2, 6},   {3, 3, 7},   {7, 9, 5},   {8, 11, 7}, {9, 20, 7},
               {10, 10, 8}, {11, 11, 11}, {12, 12, 12}, {18, 18, 6}, {20, 12, 5}, {28, 28, 5}, {33, 33, 33}};
  for (const Case& c : cases) {
    // DAJ_IND gives the slot whose items take a benefit slot's current days and JAKI_IND the slot
    // for its arrears days; for example slot 9 gives 20 and 7, while slots 11, 12 and 33 map to
    // themselves for both.
    EXPECT_EQ(zus::DAJ_IND(c.slot), c.current) << c.slot;
    EXPECT_EQ(zus::JAKI_IND(c.slot), c.arrears) << c.slot;
  }
}

TEST_F(PayrollTransfer, CalculatedBenefitsOfTheMonthReachTheirInputItems) {
  // Amounts go to the items in hundredths and days times a hundred: 500 and 10 days with dni_rob 3
  // become P001 50000, D001 (10 - 3) * 100 = 700 and D005 3 * 100 = 300.
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10), {{"dni_rob", num(3)}}));
  add("NIEOBEC", benefit("    1", kSickness2, 120.5, 4, day(2026, 2, 20)));
  // A stat_n_obl status is not sendable, so this record stays unmarked even though its date falls
  // in the month.
  add("NIEOBEC", benefit("    1", kSickness, 99, 2, day(2026, 2, 21), {{"status", num(zus::stat_n_obl)}}));
  add("NIEOBEC", benefit("    1", kSickness, 77, 3, day(2026, 3, 1)));   // paid next month
  add("NIEOBEC", benefit("    2", kSickness, 300, 6, day(2026, 1, 31)));  // paid last month
  // Only records 1 and 2 go, so they give five input rows: P001, D001 and D005 for the first and
  // P010 and D010 for kSickness2's 120.50 and 4 days.
  run("TO_WRITE");

  EXPECT_EQ(inputItem("    1", "P001"), 50000);
  EXPECT_EQ(inputItem("    1", "D005"), 300) << "arrears days go to the arrears item";
  EXPECT_EQ(inputItem("    1", "D001"), 700) << "the other days to the current-days item";
  EXPECT_EQ(inputItem("    1", "P010"), 12050);
  EXPECT_EQ(inputItem("    1", "D010"), 400);
  EXPECT_EQ(rows("DANE_WE").size(), 5u) << "nothing of the other records was sent";

  // A sent record keeps its kind, amount and days in the OLD_ fields so that a later run can tell
  // a change and take the old values back.
  auto r = record(1);
  EXPECT_TRUE(r["PLACE"].logical());
  EXPECT_EQ(r["OLD_ZAS"].str(), kSickness);
  EXPECT_EQ(r["OLD_WART"].num(), 500);
  EXPECT_EQ(r["OLD_DNI"].num(), 10);
  EXPECT_FALSE(record(3)["PLACE"].logical());
  EXPECT_FALSE(record(4)["PLACE"].logical());
  // Employee 1's MAIN row takes STAT_OBL 1, while employee 2, whose only benefit was paid the
  // month before, stays at 0.
  EXPECT_EQ(rows("MAIN")[0]["STAT_OBL"].num(), 1);
  EXPECT_EQ(rows("MAIN")[1]["STAT_OBL"].num(), 0);

  EXPECT_EQ(summaryLine(0), "Liczba przepisanych pracowniko`w: 2");
  EXPECT_EQ(summaryLine(1), "Liczba przepisanych zasil`ko`w:    2");
  EXPECT_EQ(summaryLine(3), "Nie stwierdzono bl`e`do`w krytycznych!");
  // The run closes the tables it opened and resets lum_zestaw before it returns.
  EXPECT_FALSE(tableOpen("nieobec"));
  EXPECT_FALSE(tableOpen("main"));
  EXPECT_EQ(rt::context().memvars.tryGet("lum_zestaw")->num(), 0);
}

// An employee's payroll calls reach the disk together: all their intents in one sync of the run's
// journal, then payroll's items and the benefits' marks in one sync of each table, whatever the
// number of calls (a change of a sent benefit takes the old values back and sends the new ones).
TEST_F(PayrollTransfer, AnEmployeesCallsAreSyncedOnceTogether) {
  struct Case {
    const char* what;
    bool change;    // the benefits sent before, then the first one changed
    int employees;  // with calls
  } cases[] = {{"a first send of three benefits of two employees", false, 2},
               {"a change of one of two benefits of an employee", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with closed, empty tables, so the counts of one case do not leak into the
    // next.
    call("DBCLOSEALL");
    createEmptyTables({"NIEOBEC", "DANE_WE"});
    add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10), {{"dni_rob", num(3)}}));
    add("NIEOBEC", benefit("    1", kSickness2, 200, 4, day(2026, 2, 11)));
    add("NIEOBEC", benefit("    2", kSickness, 300, 6, day(2026, 2, 12)));
    if (c.change) {
      run("TO_WRITE");
      // This change makes record 1 differ from its marks, so the second run takes back 500 and 10
      // days and sends 620 and 12.
      change("NIEOBEC", 1, {{"wartosc", num(620, 2)}, {"l_dni", num(12)}});
    }
    // Counted up to the moment the last employee's calls are on the disk (the tables' closing
    // syncs what it changes itself).
    std::map<std::string, int> syncs, untilSynced;
    int employeesSynced = 0;
    rt::db::File::setSyncObserver([&](const std::string& path) {
      std::string name = rt::db::File::nameOf(path);
      // All of the run's journal files share the PRZEKAZ_R prefix and are counted under one key,
      // whatever their full name.
      ++syncs[name.rfind("PRZEKAZ_R", 0) == 0 ? "run journal" : name];
    });
    // The hook reports each employee whose calls reached the disk; the snapshot on the last one
    // leaves out the syncs made later by the tables' closing.
    zus::setPayrollStepHook([&](const char* step) {
      if (std::string(step) != "synced") return;
      ++employeesSynced;
      untilSynced = syncs;
    });
    run("TO_WRITE");
    rt::db::File::setSyncObserver({});
    zus::setPayrollStepHook({});
    EXPECT_EQ(employeesSynced, c.employees);
    EXPECT_EQ(untilSynced["NIEOBEC.dbf"], c.employees);
    EXPECT_EQ(untilSynced["DANE_WE.dbf"], c.employees);
    EXPECT_EQ(untilSynced["run journal"], c.employees);
    // The whole-run count of NIEOBEC syncs equals the per-employee count, which shows that writing
    // the benefits' marks adds no sync of its own.
    EXPECT_EQ(syncs["NIEOBEC.dbf"], c.employees) << "the benefits' bookings add none";
    EXPECT_EQ(inputItem("    1", "P001"), c.change ? 62000 : 50000);
    // With 12 days and 3 arrears days, the current-days item holds (12 - 3) * 100 = 900.
    EXPECT_EQ(inputItem("    1", "D001"), c.change ? 900 : 700);
    EXPECT_EQ(inputItem("    1", "D005"), 300);
    EXPECT_EQ(inputItem("    1", "P010"), 20000);
    EXPECT_EQ(inputItem("    2", "P001"), 30000);
    EXPECT_EQ(record(1)["OLD_WART"].num(), c.change ? 620 : 500);
    EXPECT_TRUE(record(2)["PLACE"].logical());
  }
}

// More calls than the run's journal holds at once: the first ones are noted together, the rest
// one by one after them.
TEST_F(PayrollTransfer, AnEmployeeWithMoreCallsThanTheJournalHoldsGetsThemAll) {
  // Distinct payout and start dates keep the twelve records apart, so the employee makes 36 calls,
  // more than the journal takes in one batch.
  const int benefits = 12;  // three calls each: amount, current days, arrears days
  for (int i = 0; i < benefits; ++i)
    add("NIEOBEC",
        benefit("    1", kSickness, 100, 5, day(2026, 2, 1 + i), {{"dni_rob", num(2)}, {"od", day(2026, 1, 1 + i)}}));
  int journalSyncs = 0;
  rt::db::File::setSyncObserver([&](const std::string& path) {
    if (rt::db::File::nameOf(path).rfind("PRZEKAZ_R", 0) == 0) ++journalSyncs;
  });
  run("TO_WRITE");
  rt::db::File::setSyncObserver({});
  // Each record adds 10000 to P001, (5 - 2) * 100 = 300 to D001 and 200 to D005.
  EXPECT_EQ(inputItem("    1", "P001"), benefits * 10000);
  EXPECT_EQ(inputItem("    1", "D001"), benefits * 300);
  EXPECT_EQ(inputItem("    1", "D005"), benefits * 200);
  EXPECT_EQ(summaryLine(1), "Liczba przepisanych zasil`ko`w:    12");
  // The two bounds show that the calls were neither written in one batch nor synced one at a time.
  EXPECT_GT(journalSyncs, 2) << "not all of them at once";
  EXPECT_LT(journalSyncs, benefits * 3) << "not all of them one by one";
}

TEST_F(PayrollTransfer, AChangedBenefitReplacesWhatWasSentBefore) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  run("TO_WRITE");
  ASSERT_EQ(inputItem("    1", "P001"), 50000);

  // Unchanged: nothing is sent again.
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 50000);
  EXPECT_EQ(inputItem("    1", "D001"), 1000);
  // A run that sends nothing prints a count of 0 on the benefits line.
  EXPECT_EQ(summaryLine(1), "Liczba przepisanych zasil`ko`w:    0");

  // Amount and days changed: the old values are taken back, the new ones sent.
  change("NIEOBEC", 1, {{"wartosc", num(620, 2)}, {"l_dni", num(12)}, {"status", num(94)}});
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 62000);
  EXPECT_EQ(inputItem("    1", "D001"), 1200);
  EXPECT_EQ(record(1)["OLD_WART"].num(), 620);
  EXPECT_EQ(record(1)["OLD_DNI"].num(), 12);

  // Only the kind changed: amount and days move to the new kind's items.
  change("NIEOBEC", 1, {{"zasilek", text(kSickness2)}});
  run("TO_WRITE");
  // The old kind's items are taken back in full before the amount and days are sent to P010 and
  // D010.
  EXPECT_EQ(inputItem("    1", "P001"), 0);
  EXPECT_EQ(inputItem("    1", "D001"), 0);
  EXPECT_EQ(inputItem("    1", "P010"), 62000);
  EXPECT_EQ(inputItem("    1", "D010"), 1200);
  EXPECT_EQ(record(1)["OLD_ZAS"].str(), kSickness2);

  // Only the days changed: the amount stays as it is.
  change("NIEOBEC", 1, {{"l_dni", num(11)}});
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P010"), 62000);
  EXPECT_EQ(inputItem("    1", "D010"), 1100);
}

TEST_F(PayrollTransfer, AnAmountRememberedInTheOldUnitsCountsAsUnchanged) {
  // The OLD_ fields are set as if the record had been sent, with an amount of 50000 standing for
  // 500.00 in the old units.
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10),
                         {{"place", yes()}, {"old_zas", text(kSickness)}, {"old_wart", num(50000, 2)}, {"old_dni", num(10)}}));
  run("TO_WRITE");
  // The run reads the remembered 50000 as equal to the current 500 and sends no row at all.
  EXPECT_EQ(rows("DANE_WE").size(), 0u);
  EXPECT_EQ(summaryLine(1), "Liczba przepisanych zasil`ko`w:    0");
}

TEST_F(PayrollTransfer, OnlySendableStatusesAreSent) {
  // Each record is worth 1.00 and one day, so P001 totals 100 for each sendable status.
  int statuses[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 90, 93, 94, 95, 99};
  for (int s : statuses) add("NIEOBEC", benefit("    1", kSickness, 1, 1, day(2026, 2, 10), {{"status", num(s)}}));
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 600) << "statuses 1, 3, 4, 7, 93 and 94";
  auto all = rows("NIEOBEC");
  // The rows come back in the order they were added, so index i matches statuses[i].
  for (size_t i = 0; i < all.size(); ++i) {
    int s = statuses[i];
    bool sent = s == 1 || s == 3 || s == 4 || s == 7 || s == 93 || s == 94;
    EXPECT_EQ(all[i]["PLACE"].logical(), sent) << s;
  }
}

TEST_F(PayrollTransfer, CorrectionsSendNoDaysAndAmountsOnlySettingSendsNone) {
  add("NIEOBEC", benefit("    1", kSickness, 100, 5, day(2026, 2, 10), {{"czy_korekt", yes()}}));
  add("NIEOBEC", benefit("    2", kSickness, 200, 6, day(2026, 2, 10)));
  // With zusx_plc set to 2, neither employee sends days, whether or not its record is a
  // correction.
  rt::context().memvars.assign("zusx_plc", num(2));
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 10000);
  EXPECT_EQ(inputItem("    2", "P001"), 20000);
  EXPECT_EQ(inputItem("    1", "D001"), 0);
  EXPECT_EQ(inputItem("    2", "D001"), 0);
}

TEST_F(PayrollTransfer, AKindInNoSlotOrWithoutItsItemIsACriticalError) {
  add("NIEOBEC", benefit("    1", kUnlinked, 100, 5, day(2026, 2, 10)));
  // Index 9 of zas_place is slot 10, which holds kSickness2's amount item (P010 in the first
  // test); clearing it leaves that kind with no item.
  rt::Value place = *rt::context().memvars.tryGet("zas_place");
  place.arr()[9] = text("");  // slot 10 loses its amount item
  add("NIEOBEC", benefit("    2", kSickness2, 200, 6, day(2026, 2, 10)));
  run("TO_WRITE");
  EXPECT_TRUE(said("Pracownik nr 1 ma przypisany nieprawidl`owy sl`ownik: KINDZ99"));
  EXPECT_TRUE(said("U pracownika nr 2 brak przypisania danej pl`acowej dla "));
  // Neither error sends anything, and each error counts once on the critical-errors summary line.
  EXPECT_EQ(rows("DANE_WE").size(), 0u);
  EXPECT_EQ(summaryLine(3), "Podczas przepisywania zasil`ko`w wysta`pil`y bl`e`dy krytyczne w 2 przypadkach !");
  EXPECT_FALSE(record(1)["PLACE"].logical());
}

TEST_F(PayrollTransfer, AMissingDaysItemStopsACountedRecordEvenWhenOnlyAmountsAreSent) {
  // Index 0 of zas_dni is slot 1's days item (D001), the days slot that DAJ_IND gives for
  // kSickness's slot 1.
  rt::Value dni = *rt::context().memvars.tryGet("zas_dni");
  dni.arr()[0] = text("");
  rt::context().memvars.assign("zusx_plc", num(2));
  add("NIEOBEC", benefit("    1", kSickness, 100, 5, day(2026, 2, 10)));
  // With o_zlicz set, this record's days are not counted, so it needs no days item and its amount
  // goes.
  add("NIEOBEC", benefit("    2", kSickness, 200, 5, day(2026, 2, 10), {{"o_zlicz", yes()}}));
  run("TO_WRITE");
  EXPECT_TRUE(said("U pracownika nr 1 brak przypisania danej pl`acowej \"liczba dni\" dla "));
  // Employee 1's counted days have no item, which stops the whole record, amount included.
  EXPECT_EQ(inputItem("    1", "P001"), 0);
  EXPECT_EQ(inputItem("    2", "P001"), 20000) << "days not counted need no days item";
  EXPECT_EQ(summaryLine(3), "Podczas przepisywania zasil`ko`w wysta`pil`y bl`e`dy krytyczne w 1 przypadku !");
}

TEST_F(PayrollTransfer, ANetworkErrorMarksTheRecordAndAFailedTakeBackSendsNothingNew) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  run("TO_WRITE");
  change("NIEOBEC", 1, {{"wartosc", num(600, 2)}});
  auto realDel = *rt::functions().find("DEL_SKL");
  // DEL_SKL returning 1 makes payroll refuse the take-back of the old 500.
  rt::functions().add("DEL_SKL", [](rt::Args&) { return num(1); });
  run("TO_WRITE");
  rt::functions().add("DEL_SKL", realDel);
  EXPECT_EQ(inputItem("    1", "P001"), 50000) << "the new amount waits until the old one is taken back";
  // The refused take-back leaves the record at stat_dost with its old marks and adds one to the
  // network-errors line.
  EXPECT_EQ(record(1)["STATUS"].num(), zus::stat_dost);
  EXPECT_EQ(record(1)["OLD_WART"].num(), 500);
  EXPECT_EQ(summaryLine(4), "Liczba bl`e`do`w doste`pu w sieci:    1");

  // Calculated again, the next run replaces the amount once.
  change("NIEOBEC", 1, {{"status", num(zus::stat_obl)}});
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 60000);
}

TEST_F(PayrollTransfer, ArrearsDaysRefusedByPayrollAreSentOnceWhenTheRecordGoesAgain) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10), {{"dni_rob", num(3)}}));
  auto realSav = *rt::functions().find("SAV_SKL");
  // Payroll refuses only the arrears-days item; the amount and current days go through.
  rt::functions().add("SAV_SKL", [realSav](rt::Args& a) {
    return a[0].strOr("") == "D005" ? num(1) : realSav(a);
  });
  run("TO_WRITE");
  rt::functions().add("SAV_SKL", realSav);
  EXPECT_EQ(inputItem("    1", "D001"), 700);
  EXPECT_EQ(inputItem("    1", "D005"), 0);
  EXPECT_EQ(record(1)["STATUS"].num(), zus::stat_dost);
  // OLD_DNI records the 7 current days that payroll accepted, not the 10 of the record.
  EXPECT_EQ(record(1)["OLD_DNI"].num(), 7) << "the marks keep the days payroll holds";

  change("NIEOBEC", 1, {{"status", num(zus::stat_obl)}});
  // The next run sends only the refused 3 arrears days, so P001 and D001 are not doubled.
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 50000);
  EXPECT_EQ(inputItem("    1", "D001"), 700);
  EXPECT_EQ(inputItem("    1", "D005"), 300);
  EXPECT_EQ(record(1)["OLD_DNI"].num(), 10);
}

TEST_F(PayrollTransfer, TooMuchInputDataGivesTheEmployeesRecordsTheirStatus) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  add("NIEOBEC", benefit("    1", kSickness, 100, 2, day(2026, 2, 12), {{"od", day(2026, 1, 25)}, {"do", day(2026, 1, 26)}}));
  // SAV_SKL returning 2 stands for too much input data; every record of the employee then takes
  // stat_dwej and none is marked.
  rt::functions().add("SAV_SKL", [](rt::Args&) { return num(2); });
  run("TO_WRITE");
  suite::registerPayrollValueFunctions();
  EXPECT_EQ(record(1)["STATUS"].num(), zus::stat_dwej);
  EXPECT_EQ(record(2)["STATUS"].num(), zus::stat_dwej);
  EXPECT_FALSE(record(2)["PLACE"].logical());
  EXPECT_EQ(rows("DANE_WE").size(), 0u);
}

TEST_F(PayrollTransfer, ADeletedBenefitHasWhatWasSentTakenBack) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  add("NIEOBEC", benefit("    1", kSickness, 100, 2, day(2026, 2, 11)));
  run("TO_WRITE");
  ASSERT_EQ(inputItem("    1", "P001"), 60000);
  // The removal leaves record 1 deleted but still readable, so the run finds it and takes its 500
  // and 10 days back.
  removeRecord("NIEOBEC", 1);
  run("TO_WRITE");
  // 60000 - 50000 leaves the second record's 10000, and D001 keeps its 2 days as 200.
  EXPECT_EQ(inputItem("    1", "P001"), 10000);
  EXPECT_EQ(inputItem("    1", "D001"), 200);
  EXPECT_FALSE(record(1)["PLACE"].logical());
  EXPECT_TRUE(record(1)["DELETED"].logical());
  EXPECT_EQ(summaryLine(5), "Liczba usunie`tych zasil`ko`w cofnie`tych z PL`AC: 1");
  // Taken back once only.
  run("TO_WRITE");
  // The cleared PLACE mark stops a second take-back, and the deleted-benefits count falls to 0.
  EXPECT_EQ(inputItem("    1", "P001"), 10000);
  EXPECT_EQ(summaryLine(5), "Liczba usunie`tych zasil`ko`w cofnie`tych z PL`AC: 0");
}

// Another workstation takes the benefit register's header lock right after the first payroll
// call of the run and keeps it past the writer's wait, until the next payroll call.
struct HeaderLockAfterPayrollCall {
  // Both payroll routines are wrapped; each call first closes the holder, so the lock taken after
  // the first call lasts only until the next payroll call.
  HeaderLockAfterPayrollCall() {
    for (const char* routine : {"SAV_SKL", "DEL_SKL"}) {
      rt::NativeFunction real = *rt::functions().find(routine);
      stand.replace(routine, [this, real](rt::Args& a) {
        if (holder.isOpen()) holder.close();
        rt::Value result = real(a);
        // Only the first call takes the lock, after the real routine has run, which puts the lock
        // between that call and the writing of the benefit's marks.
        if (!fired) {
          fired = true;
          // The holder is a separate handle on NIEOBEC's file, and it locks the header range from
          // the database's lock scheme.
          holder = rt::db::File::open(suite::tablePath(*suite::findTable("NIEOBEC")) + ".dbf");
          auto r = rt::db::lockScheme().header();
          EXPECT_TRUE(holder.lockRange(r.offset, r.length));
        }
        return result;
      });
    }
  }
  company_test::Replacements stand;
  rt::db::File holder;
  bool fired = false;
};

TEST_F(PayrollTransfer, MarksThatCannotBeWrittenHaveThePayrollCallGivenBack) {
  struct Case {
    const char* what;
    bool sentBefore;  // the record was sent with 500.00 and 10 days before the failing run
    // A failed first send is given back to 0; a failed change puts the old 500.00 back, so P001
    // returns to 50000.
    int afterFailure;  // P001 after the failing run
  } cases[] = {{"a first send", false, 0}, {"a changed amount", true, 50000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call("DBCLOSEALL");
    createEmptyTables({"NIEOBEC", "DANE_WE"});
    add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
    if (c.sentBefore) {
      run("TO_WRITE");
      change("NIEOBEC", 1, {{"wartosc", num(620, 2)}});
    }
    {
      // The fault is scoped to the failing run; the runs below write their marks normally.
      MarksWriteFault fault;
      run("TO_WRITE");
      EXPECT_TRUE(fault.fired);
    }
    EXPECT_EQ(inputItem("    1", "P001"), c.afterFailure);
    EXPECT_TRUE(said("Pracownik nr 1, zasil`ek Z01 od 10.01.2026: nie zapisano znacznika przesl`ania do PL`AC"));
    EXPECT_TRUE(said("Wartos`c` przesl`ana` do PL`AC cofnie`to"));
    EXPECT_EQ(summaryLine(3), "Podczas przepisywania zasil`ko`w wysta`pil`y bl`e`dy krytyczne w 1 przypadku !");
    // PLACE stays as it was before the run: unset after a failed first send, set (with the old
    // marks) after a failed change.
    EXPECT_EQ(record(1)["PLACE"].logical(), c.sentBefore);

    // The first run after the failure sends the exact amount, and the second confirms nothing is
    // sent twice.
    run("TO_WRITE");
    int expected = c.sentBefore ? 62000 : 50000;
    EXPECT_EQ(inputItem("    1", "P001"), expected) << "the next run leaves the exact amount";
    EXPECT_EQ(inputItem("    1", "D001"), 1000);
    run("TO_WRITE");
    EXPECT_EQ(inputItem("    1", "P001"), expected);
  }
}

// The transfer marks change no index entry: their write needs no header lock, so another
// workstation holding it stops neither the marks nor the payroll call.
TEST_F(PayrollTransfer, MarksAreWrittenWhileTheHeaderLockIsHeldElsewhere) {
  for (const bool sentBefore : {false, true}) {
    SCOPED_TRACE(sentBefore ? "a changed amount" : "a first send");
    call("DBCLOSEALL");
    createEmptyTables({"NIEOBEC", "DANE_WE"});
    add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
    if (sentBefore) {
      run("TO_WRITE");
      change("NIEOBEC", 1, {{"wartosc", num(620, 2)}});
    }
    HeaderLockAfterPayrollCall lock;
    run("TO_WRITE");
    EXPECT_TRUE(lock.fired);
    EXPECT_EQ(inputItem("    1", "P001"), sentBefore ? 62000 : 50000);
    EXPECT_EQ(summaryLine(3), "Nie stwierdzono bl`e`do`w krytycznych!");
    EXPECT_TRUE(record(1)["PLACE"].logical());
    // The marks were written despite the held header lock, so OLD_WART holds the amount just sent.
    EXPECT_EQ(record(1)["OLD_WART"].num(), sentBefore ? 620 : 500);
  }
}

TEST_F(PayrollTransfer, ArrearsDaysAreTakenBackFromTheItemTheyWentTo) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10), {{"dni_rob", num(3)}}));
  run("TO_WRITE");
  ASSERT_EQ(inputItem("    1", "D001"), 700);
  ASSERT_EQ(inputItem("    1", "D005"), 300);
  struct Step {
    int days, arrears, current, inArrears;
  } steps[] = {{12, 3, 900, 300}, {12, 5, 700, 500}, {12, 0, 1200, 0}, {8, 2, 600, 200}};
  for (const Step& s : steps) {
    change("NIEOBEC", 1, {{"l_dni", num(s.days)}, {"dni_rob", num(s.arrears)}});
    run("TO_WRITE");
    EXPECT_EQ(inputItem("    1", "D001"), s.current) << s.days << "/" << s.arrears;
    EXPECT_EQ(inputItem("    1", "D005"), s.inArrears) << s.days << "/" << s.arrears;
    // The summary keeps its six lines, so no note on taken-back days is added.
    EXPECT_EQ(summary.size(), 6u) << "no note";
  }
  // The arrears item's link changed since: the days come back from the item they went to.
  rt::Value dni = *rt::context().memvars.tryGet("zas_dni");
  // Index 4 is slot 5, the arrears item for slot 1 (JAKI_IND(1) is 5); the last step left D001 600
  // and D005 200.
  dni.arr()[4] = text("");
  change("NIEOBEC", 1, {{"l_dni", num(9)}});
  // The 2 arrears days come back out of D005, and all 9 new days go to D001, because arrears days
  // fall to the current item when their item is not linked.
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "D005"), 0);
  EXPECT_EQ(inputItem("    1", "D001"), 900);
}

TEST_F(PayrollTransfer, ARecordSentBeforeTheSplitWasKeptIsTakenBackAsOneAndNoted) {
  // Payroll already holds the split 700 and 300, but the record's marks keep only OLD_DNI 10 and
  // no split.
  add("DANE_WE", {{"nr_prac", text("    1")}, {"kod", text("D001")}, {"wartosc", text(suite::encodeInputValue(700))}});
  add("DANE_WE", {{"nr_prac", text("    1")}, {"kod", text("D005")}, {"wartosc", text(suite::encodeInputValue(300))}});
  add("NIEOBEC", benefit("    1", kSickness, 500, 12, day(2026, 2, 10),
                         {{"dni_rob", num(3)}, {"place", yes()}, {"old_zas", text(kSickness)},
                          {"old_wart", num(500, 2)}, {"old_dni", num(10)}}));
  // The 10 old days are taken back from D001 as one (700 - 1000 = -300), and the new 12 days split
  // into 900 current (giving 600) and 300 arrears (300 + 300 = 600).
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "D001"), 600);
  EXPECT_EQ(inputItem("    1", "D005"), 600);
  EXPECT_EQ(summaryLine(6), "Pracownik nr 1, zasil`ek Z01 od 10.01.2026: dni cofnie`to z pozycji dni biex`a`cych - "
                            "sprawdz` dni zalegl`e w PL`ACACH");
}

TEST_F(PayrollTransfer, CtrlF3TakesBackWhatWasSentBeforeTheRecordGoesAgainAsNew) {
  add("NIEOBEC", benefit("    1", kSickness, 2278.10, 10, day(2026, 2, 10), {{"dni_rob", num(3)}}));
  run("TO_WRITE");
  ASSERT_EQ(inputItem("    1", "P001"), 227810);
  // Ctrl+F3 in the form on the record; the first time payroll refuses.
  company_test::Replacements stand;
  stand.replace("DEL_SKL", [](rt::Args&) { return num(1); });
  ctrlF3();
  stand.restore();
  EXPECT_TRUE(said("Nie cofnie`to zasil`ku z PL`AC: bl`a`d doste`pu w sieci."));
  EXPECT_TRUE(record(1)["PLACE"].logical()) << "the marks stay";
  EXPECT_EQ(inputItem("    1", "P001"), 227810);

  ctrlF3();
  EXPECT_FALSE(record(1)["PLACE"].logical());
  // A successful Ctrl+F3 clears the marks and takes back the amount and both day items.
  EXPECT_EQ(record(1)["OLD_WART"].num(), 0);
  EXPECT_EQ(inputItem("    1", "P001"), 0);
  EXPECT_EQ(inputItem("    1", "D001"), 0);
  EXPECT_EQ(inputItem("    1", "D005"), 0);
  run("TO_WRITE");
  // With the marks gone, the record goes as new, and the items, cleared before, are not doubled.
  EXPECT_EQ(inputItem("    1", "P001"), 227810) << "sent again as new, not doubled";
  EXPECT_EQ(inputItem("    1", "D001"), 700);
  EXPECT_EQ(inputItem("    1", "D005"), 300);
}

// Fails every write of one table.
struct TableWriteFault {
  explicit TableWriteFault(std::string file) {
    // The fault compares lower-cased file names, so "nieobec.dbf" matches NIEOBEC.dbf, and it
    // fails each write to that file with EIO.
    rt::db::File::setWriteFault([file](const std::string& path, uint64_t, size_t) {
      std::string name = fs::path(path).filename().string();
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      return name == file ? EIO : 0;
    });
  }
  // The destructor removes the fault, so writes work again after the scope.
  ~TableWriteFault() { rt::db::File::setWriteFault({}); }
};

TEST_F(PayrollTransfer, ATableThatFailsToCloseLeavesNothingOpenAndNoLockHeld) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  const char* aliases[] = {"main", "sl", "dane_we", "archiw", "status", "nieobec"};
  // A set whose table in the middle cannot write its last change.
  ASSERT_TRUE(call("_OPEN_SET", {text("MAIN | SLOWNIK | NIEOBEC | DANE_WE"), text("SSSS")}).logicalOr(false));
  call("DBSELECTAREA", {text("nieobec")});
  call("DBGOTO", {num(1)});
  // The record lock and the unwritten 1.00 are held open when the set is closed under the fault.
  ASSERT_TRUE(call("DBRLOCK", {num(1)}).logicalOr(false));
  suite::setField("wartosc", num(1, 2));
  {
    TableWriteFault fault("nieobec.dbf");
    // The close throws because NIEOBEC cannot write its change, yet every alias must still end up
    // closed.
    EXPECT_ANY_THROW(call("_CLOSE_SET", {text("MAIN")}));
  }
  for (const char* alias : aliases) EXPECT_FALSE(tableOpen(alias)) << alias;
  openOwn("NIEOBEC", "other");
  call("DBGOTO", {num(1)});
  // Another open of NIEOBEC can lock record 1, so the failed close released the record lock.
  EXPECT_TRUE(call("DBRLOCK", {num(1)}).logicalOr(false)) << "the record lock went with the table";
  call("DBCLOSEAREA");
  // The unwritten 1.00 was lost, and the record keeps 500.
  EXPECT_EQ(record(1)["WARTOSC"].num(), 500);

  // The run's employee record cannot take its mark at the end: the run still closes everything
  // and says so, and the next run goes ahead.
  range = 3;
  oneEmployee = "    1";
  {
    TableWriteFault fault("main.dbf");
    run("TO_WRITE");
  }
  EXPECT_TRUE(said("Bl`a`d przy zamykaniu tabel: bl`a`d zapisu na dysk"));
  for (const char* alias : aliases) EXPECT_FALSE(tableOpen(alias)) << alias;
  // The payroll call went through before the MAIN mark failed.
  EXPECT_EQ(inputItem("    1", "P001"), 50000);
  change("NIEOBEC", 1, {{"wartosc", num(600, 2)}});
  run("TO_WRITE");
  EXPECT_EQ(summaryLine(1), "Liczba przepisanych zasil`ko`w:    1");
  // The next run sees the changed amount, sends 600, and marks MAIN's row, so STAT_OBL is 1.
  EXPECT_EQ(inputItem("    1", "P001"), 60000);
  EXPECT_EQ(rows("MAIN")[0]["STAT_OBL"].num(), 1);
}

TEST_F(PayrollTransfer, AnAmountTooLargeForItsItemIsACriticalErrorNeverAWrappedValue) {
  // Employee 2's P001 already holds 2000000000, and adding 2000000 * 100 would make 2200000000.
  add("DANE_WE", {{"nr_prac", text("    2")}, {"kod", text("P001")}, {"wartosc", text(suite::encodeInputValue(2000000000))}});
  add("NIEOBEC", benefit("    1", kSickness, 30000000, 10, day(2026, 2, 10)));   // over the item's reach
  add("NIEOBEC", benefit("    2", kSickness, 2000000, 10, day(2026, 2, 10)));    // the sum would be
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 0);
  // Neither item changes; both records stay unmarked and count as two critical errors.
  EXPECT_EQ(inputItem("    2", "P001"), 2000000000);
  EXPECT_FALSE(record(1)["PLACE"].logical());
  EXPECT_FALSE(record(2)["PLACE"].logical());
  EXPECT_EQ(summaryLine(3), "Podczas przepisywania zasil`ko`w wysta`pil`y bl`e`dy krytyczne w 2 przypadkach !");
}

// A benefit whose own value is below zero (reduction days typed above its days) is not sent and is
// named; the employee's other benefits go, and a correction record lowering what was paid goes too,
// as does a changed benefit lowering an amount already sent (its difference).
TEST_F(PayrollTransfer, ABenefitWithAValueBelowZeroIsNotSentAndIsNamed) {
  // Employee 2's benefit is sent once with 500, then lowered to 300 with sendable status 94, so
  // the run sends the difference of -200.
  add("NIEOBEC", benefit("    2", kSickness, 500, 6, day(2026, 2, 10)));
  run("TO_WRITE");
  ASSERT_EQ(inputItem("    2", "P001"), 50000);
  change("NIEOBEC", 1, {{"wartosc", num(300, 2)}, {"status", num(94)}});
  // A correction of -50 may go below zero: it gives P010 -5000.
  add("NIEOBEC", benefit("    2", kSickness2, -50, 2, day(2026, 2, 10), {{"czy_korekt", yes()}}));
  // This negative value is not sent, yet employee 1's other benefit still sends 120.50 to P010.
  add("NIEOBEC", benefit("    1", kSickness, -4493.52, 8, day(2026, 2, 10)));
  add("NIEOBEC", benefit("    1", kSickness2, 120.5, 4, day(2026, 2, 20)));
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 0);
  EXPECT_EQ(inputItem("    1", "D001"), 0);
  EXPECT_FALSE(record(3)["PLACE"].logical());
  EXPECT_TRUE(said("Pracownik nr 1, zasil`ek " + std::string(kSickness) + " od "));
  EXPECT_TRUE(said(": wartos`c` ujemna (-4493.52) - nie przesl`ano do PL`AC."));
  EXPECT_EQ(inputItem("    1", "P010"), 12050);
  // 50000 - 50000 + 30000: the old amount is taken back and the lowered amount sent.
  EXPECT_EQ(inputItem("    2", "P001"), 30000);
  EXPECT_EQ(inputItem("    2", "P010"), -5000);
  EXPECT_EQ(summaryLine(3), "Podczas przepisywania zasil`ko`w wysta`pil`y bl`e`dy krytyczne w 1 przypadku !");
}

TEST_F(PayrollTransfer, RecordsLockedElsewhereArePassedBy) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  add("NIEOBEC", benefit("    2", kSickness, 200, 4, day(2026, 2, 10)));
  // The other alias locks MAIN row 1 and record 2 of NIEOBEC from a separate open, as another
  // workstation would.
  openOwn("MAIN", "othermain");
  call("DBGOTO", {num(1)});
  ASSERT_TRUE(call("DBRLOCK", {num(1)}).logicalOr(false));
  openOwn("NIEOBEC", "otherben");
  call("DBGOTO", {num(2)});
  ASSERT_TRUE(call("DBRLOCK", {num(2)}).logicalOr(false));
  run("TO_WRITE");
  // Neither employee sends anything; only one employee is counted as unavailable, and a locked
  // benefit adds no critical error.
  EXPECT_EQ(rows("DANE_WE").size(), 0u);
  EXPECT_EQ(summaryLine(0), "Liczba przepisanych pracowniko`w: 2");
  EXPECT_EQ(summaryLine(2), "Liczba pracowniko`w o niedoste`pnych danych: 1");
  EXPECT_EQ(summaryLine(3), "Nie stwierdzono bl`e`do`w krytycznych!") << "a locked benefit is not counted";

  call("DBSELECTAREA", {text("othermain")});
  call("DBCLOSEAREA");
  call("DBSELECTAREA", {text("otherben")});
  call("DBCLOSEAREA");
  // Once both locks are closed, the next run sends both employees in full.
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 50000);
  EXPECT_EQ(inputItem("    2", "P001"), 20000);
}

TEST_F(PayrollTransfer, OneEmployeeRangeSendsOnlyThatEmployee) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  add("NIEOBEC", benefit("    2", kSickness, 200, 4, day(2026, 2, 10)));
  // Range 3 reads the employee number from oneEmployee.
  range = 3;
  oneEmployee = "    2";
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 0);
  EXPECT_EQ(inputItem("    2", "P001"), 20000);
  EXPECT_EQ(summaryLine(0), "Liczba przepisanych pracowniko`w: 1");
}

TEST_F(PayrollTransfer, GroupRangesAndTheLibrarysSelectionVisitTheirEmployees) {
  // Employee 3 is added with status 0 in group D03; the groups D03 and D01 select employees 1 and
  // 3, not 2.
  add("MAIN", {{"nr_prac", text("    3")}, {"nazwisko", text("Zielinski")}, {"status", num(0)}, {"sl_slow1", text("D03")}});
  add("NIEOBEC", benefit("    1", kSickness, 100, 1, day(2026, 2, 10)));
  add("NIEOBEC", benefit("    2", kSickness, 200, 1, day(2026, 2, 10)));
  add("NIEOBEC", benefit("    3", kSickness, 300, 1, day(2026, 2, 10)));
  range = 2;
  groups = {"D03", "D01"};
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 10000);
  EXPECT_EQ(inputItem("    2", "P001"), 0);
  EXPECT_EQ(inputItem("    3", "P001"), 30000) << "a dismissed employee of the group is visited too";
  EXPECT_EQ(summaryLine(0), "Liczba przepisanych pracowniko`w: 2");

  // The library's selection shows its own progress: the run opens no trace window of its own.
  int traceWindows = 0;  // calls that open or close one
  company_test::Replacements stand;
  stand.replace("TRACE_OPEN", [&traceWindows](rt::Args&) { return ++traceWindows, rt::Value(); });
  stand.replace("TRACE_CLOS", [&traceWindows](rt::Args&) { return ++traceWindows, rt::Value(); });
  range = 4;
  run("TO_WRITE");
  stand.restore();
  EXPECT_EQ(inputItem("    2", "P001"), 20000);
  // Employees 1 and 3 were sent by the run before, so only employee 2's benefit is counted here.
  EXPECT_EQ(summaryLine(1), "Liczba przepisanych zasil`ko`w:    1");
  EXPECT_EQ(traceWindows, 0);
}

TEST_F(PayrollTransfer, ArrearsDaysGoToTheCurrentItemWhenTheirItemIsNotLinked) {
  rt::Value dni = *rt::context().memvars.tryGet("zas_dni");
  // With slot 5's days item cleared, kSickness's arrears days have no item of their own.
  dni.arr()[4] = text("");
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10), {{"dni_rob", num(3)}}));
  run("TO_WRITE");
  // All 10 days, arrears included, go to D001, so only P001 and D001 are written.
  EXPECT_EQ(inputItem("    1", "D001"), 1000);
  EXPECT_EQ(rows("DANE_WE").size(), 2u);
}

TEST_F(PayrollTransfer, TheBreakKeyEndsTheLoopAndTheRunStillCloses) {
  add("NIEOBEC", benefit("    1", kSickness, 100, 1, day(2026, 2, 10)));
  add("NIEOBEC", benefit("    2", kSickness, 200, 1, day(2026, 2, 10)));
  // Confirm, then Esc after the first employee and "Tak" to the question whether to stop.
  run("TO_WRITE", {K_ENTER, K_ESC, rt::term::K_LEFT, K_ENTER});
  EXPECT_EQ(inputItem("    1", "P001"), 10000);
  // The loop ends before employee 2, and the run still closes its tables.
  EXPECT_EQ(inputItem("    2", "P001"), 0);
  EXPECT_EQ(summaryLine(0), "Liczba przepisanych pracowniko`w: 1");
  EXPECT_FALSE(tableOpen("nieobec"));
}

TEST_F(PayrollTransfer, TheMonthIsTheWholePayoutMonthWhateverDayThePayrollDateHolds) {
  // The payroll date falls mid-month, yet the whole of February is taken: 100 + 200 = 300 gives
  // 30000, and the March record is left out.
  rt::context().memvars.assign("lum_data", day(2026, 2, 15));
  add("NIEOBEC", benefit("    1", kSickness, 100, 1, day(2026, 2, 1)));
  add("NIEOBEC", benefit("    1", kSickness, 200, 1, day(2026, 2, 28)));
  add("NIEOBEC", benefit("    1", kSickness, 400, 1, day(2026, 3, 10)));
  run("TO_WRITE");
  EXPECT_EQ(inputItem("    1", "P001"), 30000);
}

TEST_F(PayrollTransfer, AnOldAmountAboveTheLimitIsTakenBackInTheCurrentUnits) {
  // The maxlong limit is declared for this run only through the public memvar.
  rt::context().memvars.declarePublic("maxlong", num(100000));
  add("DANE_WE", {{"nr_prac", text("    1")}, {"kod", text("P001")}, {"wartosc", text(suite::encodeInputValue(50000))}});
  add("NIEOBEC", benefit("    1", kSickness, 600, 10, day(2026, 2, 10),
                         {{"place", yes()}, {"old_zas", text(kSickness)}, {"old_wart", num(50000, 2)}, {"old_dni", num(10)}}));
  run("TO_WRITE");
  // The item's 50000 is taken back in full and 60000 sent, which gives 60000 rather than a sum;
  // OLD_WART then takes 600.
  EXPECT_EQ(inputItem("    1", "P001"), 60000);
  EXPECT_EQ(inputItem("    1", "D001"), 0) << "the days did not change";
  EXPECT_EQ(record(1)["OLD_WART"].num(), 600);
}

TEST_F(PayrollTransfer, LeavingASetUpQuestionAbandonsWithEverythingClosed) {
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  // Esc at the confirmation, then a cancelled range, then a cancelled month.
  run("TO_WRITE", {K_ESC});
  // Range 0 cancels the range question, and an empty monthsBack cancels the month question; none
  // of these runs prints a summary.
  range = 0;
  run("TO_WRITE");
  range = 1;
  monthsBack.clear();
  run("TO_WRITE");
  EXPECT_TRUE(summary.empty());
  EXPECT_EQ(rows("DANE_WE").size(), 0u);
  EXPECT_FALSE(tableOpen("main"));

  // A table that cannot be opened: the library's message, and Esc gives up.
  monthsBack = {0};
  // With STATUS.dbf removed, opening the run's tables fails after the confirmation.
  fs::remove(dir / "STATUS.dbf");
  // The selected work area is saved so that the run can be shown to restore it after it gives up.
  rt::Value before = call("SELECT");
  bool named = false, busy = false;
  // F10 reads the screen while the library's message is shown: the message must name the table and
  // not call it busy.
  rt::term::keyboard().setKey(rt::term::K_F10, rt::term::HotKey{[&](const rt::term::WaitState&) {
    named = h.text().find(suite::displayText("brak zbioru STATUS.dbf")) != std::string::npos;
    busy = h.text().find(suite::displayText("ux`ywane przez inne stanowisko")) != std::string::npos;
  }, rt::Value()});
  run("TO_WRITE", {K_ENTER, rt::term::K_F10, K_ESC});
  rt::term::keyboard().setKey(rt::term::K_F10, std::nullopt);
  EXPECT_TRUE(named) << "a missing table is named";
  EXPECT_FALSE(busy) << "a missing table is not called busy";
  EXPECT_TRUE(summary.empty());
  for (const char* alias : {"main", "sl", "dane_we", "archiw", "status", "nieobec"}) EXPECT_FALSE(tableOpen(alias)) << alias;
  // Giving up leaves every table closed and the same work area selected as before.
  EXPECT_EQ(call("SELECT").intOr(-1), before.intOr(-2));

  // Called by name, the set-up left with Esc returns to its caller.
  h.keys({K_ESC});
  // INI_WRIT called directly returns without throwing after Esc, and no table stays open.
  EXPECT_NO_THROW(call("INI_WRIT"));
  EXPECT_FALSE(tableOpen("main"));
}

TEST_F(PayrollTransfer, WithoutALinkTheRunDoesNotStart) {
  // With czy_jest_mem false, the run reports that no connection was made and sends nothing.
  rt::context().memvars.assign("czy_jest_mem", yes(false));
  add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
  run("TO_WRITE");
  EXPECT_TRUE(said("Nie dokonano pol`a`czenia"));
  EXPECT_EQ(rows("DANE_WE").size(), 0u);
}

}  // namespace
}  // namespace transfer_test
