// The register's opening for an employee settles the journal a killed save left behind: the
// counter follows what the disk holds of the record, a counter set since stays, and a damaged
// journal is reported and kept.
#include <filesystem>

#include "runtime/db/file.h"
#include "tests/zus/register/browse_fixture.h"
#include "zus/register/save_journal.h"

namespace register_test {
namespace {

constexpr const char* kNr = "    7";

class SaveSettle : public RegisterCompany {
 protected:
  std::string journal() const {
    const std::string table = suite::tablePath(*suite::findTable("NIEOBEC"));
    return zus::SaveJournal::pathFor(rt::db::File::directoryOf(table), kNr);
  }

  // The journal of a save of an 18-day sickness benefit (1 to 18 March 2024) that moved the
  // counter from 17 to 18.
  zus::SaveIntent longerBenefit() const {
    zus::SaveIntent i;
    i.record = {kNr, day(2024, 3, 18).date(), day(2024, 3, 1).date(), kind(1), 18, true, false};
    i.likeBefore = 0;
    i.before = {17, 0, 0};
    i.after = {18, 0, 0};
    i.sickPayStart = day(2024, 3, 1).date();
    return i;
  }

  // The header's sick-pay counter when the browse opens.
  double counterShown() {
    double shown = -1;
    inBrowse(kNr, [&](int) {
      shown = numVar("suma_dni1");
      return 0;
    });
    return shown;
  }
};

TEST_F(SaveSettle, TheOpeningSetsTheCounterForWhatTheDiskHoldsOfTheSavedRecord) {
  struct Case {
    const char* what;
    int lastDay;        // of the record on the disk
    int counterLeft;    // in MAIN after the kill
    int counterAfter;   // once the register opened
  } cases[] = {
      {"record written, counter not", 18, 17, 18},
      {"record and counter written", 18, 18, 18},
      {"neither written", 17, 17, 17},
      {"counter set by hand since", 18, 25, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(suite::tablePath(*suite::findTable("MAIN")));
    std::filesystem::remove(suite::tablePath(*suite::findTable("NIEOBEC")));
    for (const char* t : {"MAIN", "NIEOBEC"})
      suite::createTable(suite::tablePath(*suite::findTable(t)), *suite::findTable(t));
    employee(kNr, "Nowak", {{"dni_ch", num(c.counterLeft)}, {"data_zus", day(2024, 3, 1)}});
    benefit(kNr, 1, day(2024, 3, 1), day(2024, 3, c.lastDay), day(2024, 3, 25));
    zus::SaveJournal::write(journal(), longerBenefit());

    EXPECT_EQ(counterShown(), c.counterAfter);
    EXPECT_EQ(employeeField(kNr, "dni_ch").numOr(-1), c.counterAfter);
    EXPECT_FALSE(std::filesystem::exists(journal()));
  }
}

TEST_F(SaveSettle, ADamagedJournalIsNamedAndKeptAndTheCounterStays) {
  employee(kNr, "Nowak", {{"dni_ch", num(17)}});
  benefit(kNr, 1, day(2024, 3, 1), day(2024, 3, 18), day(2024, 3, 25));
  zus::SaveJournal::write(journal(), longerBenefit());
  {
    rt::db::File f = rt::db::File::open(journal());
    f.writeExact(8, "9", 1);  // a digit of the employee's number
  }
  EXPECT_EQ(counterShown(), 17);
  EXPECT_TRUE(said("Uszkodzony plik dziennika zapisu: " + journal())) << ::testing::PrintToString(messages);
  EXPECT_TRUE(std::filesystem::exists(journal()));
  EXPECT_EQ(employeeField(kNr, "dni_ch").numOr(-1), 17);
}

}  // namespace
}  // namespace register_test
