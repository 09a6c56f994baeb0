// A power cut at any moment of a transfer to payroll or of the register's Ctrl+F3, as ext4 may
// leave the disk then: once the transfer has run again, payroll holds each amount and each day
// count exactly once and the benefit's marks say so, or the run names the employee and the
// journal it could not settle.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "runtime/core/error.h"
#include "runtime/db/damage_notice.h"
#include "tests/support/power_cut_disk.h"
#include "tests/zus/transfer/transfer_fixture.h"

namespace transfer_test {
namespace {

class PowerCutTransfer : public TransferCompany {};

TEST_F(PowerCutTransfer, AfterARerunEveryAmountIsInPayrollOnceOrTheRunNamesTheEmployeeAndTheJournal) {
  enum Operation { FirstSend, CtrlF3, Change };
  struct Case {
    const char* what;
    Operation operation;
    int amount, days;  // what payroll holds in the end (hundredths)
  } cases[] = {{"a transfer of a new benefit", FirstSend, 50000, 1000},
               {"a Ctrl+F3", CtrlF3, 50000, 1000},
               // Both benefits' values in the same items: the calls of the employee take the deleted
               // one's and the changed one's values back, then send the new ones to the same items.
               {"a change of one benefit and the deletion of another of the same employee", Change, 62000, 1200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call("DBCLOSEALL");
    createEmptyTables({"NIEOBEC", "DANE_WE"});
    add("NIEOBEC", benefit("    1", kSickness, 500, 10, day(2026, 2, 10)));
    if (c.operation == Change) add("NIEOBEC", benefit("    1", kSickness, 100, 2, day(2026, 2, 11)));
    if (c.operation != FirstSend) run("TO_WRITE");
    if (c.operation == Change) {
      change("NIEOBEC", 1, {{"wartosc", num(620, 2)}, {"l_dni", num(12)}});
      removeRecord("NIEOBEC", 2);
    }

    test_support::PowerCutDisk disk(dir.string());
    if (c.operation == CtrlF3) ctrlF3(true);
    else run("TO_WRITE");
    disk.stop();
    int states = 0, named = 0;
    disk.forEachState([&](const test_support::PowerCutState& s) {
      SCOPED_TRACE(s.what);
      ++states;
      call("DBCLOSEALL");
      s.writeTo(dir.string());
      runAfterACut();
      if (said("PRZEKAZ_2020202031.JRN")) {
        EXPECT_TRUE(said("Pracownik nr 1")) << ::testing::PrintToString(messages);
        ++named;
        return;
      }
      EXPECT_EQ(inputItem("    1", "P001"), c.amount);
      EXPECT_EQ(inputItem("    1", "D001"), c.days);
      EXPECT_EQ(rows("DANE_WE").size(), 2u) << "one item of each";
      auto r = record(1);
      EXPECT_TRUE(r["PLACE"].logical());
      EXPECT_EQ(r["OLD_WART"].num() * 100, c.amount);
      if (c.operation == Change) {
        EXPECT_FALSE(record(2)["PLACE"].logical()) << "the deleted benefit's values are out of payroll";
      }
    });
    EXPECT_GT(states, 10);
    EXPECT_EQ(named, 0) << "a power cut leaves no journal the next run cannot settle";
  }
}

}  // namespace
}  // namespace transfer_test
