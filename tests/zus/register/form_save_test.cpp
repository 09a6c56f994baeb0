// The edit form's save against another workstation and a kill, with the register's own rules: a
// save whose write another workstation's index change refuses writes nothing to either table, then
// or when the tables close, and leaves the clerk in the form to try again; a save killed at any
// point, or failing at any call, leaves the employee's sick-pay counter equal to the days of his
// records once the register opens for him again.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "console/error_text.h"
#include "runtime/db/damage_notice.h"
#include "runtime/db/file.h"
#include "runtime/db/lock_scheme.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/fault_points.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "tests/support/power_cut_disk.h"
#include "tests/support/scoped_functions.h"
#include "tests/zus/moment_locks.h"
#include "tests/zus/register/form_fixture.h"
#include "zus/register/save_journal.h"
#include "zus/register/browse_delete.h"
#include "zus/register/form_save.h"
#include "zus/register/save_journal.h"

namespace form_test {
namespace {

using namespace rt::term;
using rt::db::testing::Child;

class SaveAgainstOthers : public BenefitForm {
 protected:
  void SetUp() override {
    BenefitForm::SetUp();
    zus::registerRegisterFunctions();
    zus::registerBenefitFormFunctions();
  }

  std::string file(const char* name) const { return (std::filesystem::path(dir) / name).string(); }
  std::string journal() const { return zus::SaveJournal::pathFor(std::filesystem::path(dir).string(), kEmployee); }

  // The days of the employee's live counted records in the open register table.
  static int daysOfRecords() {
    rt::db::WorkArea& reg = area();
    reg.setOrder(0);
    int days = 0;
    for (reg.goTop(); !reg.eof(); reg.skip(1))
      if (!reg.deleted() && field("nr_prac").strOr("") == kEmployee && !field("o_zlicz").logicalOr(false))
        days += int(field("l_dni").numOr(0));
    return days;
  }

  // A counted sickness benefit of 17 days with sick note "ABC1", and the employee's counter at 17
  // on the disk, never reset; the record is made current. Call in the register.
  uint32_t sicknessOf17Days() {
    rt::context().memvars.declarePrivate("_kod_fun", txt(""));
    first = rt::context().memvars.get("lum_data").date();
    const uint32_t recno = addBenefit({{"zasilek", txt("Z01")},
                                       {"od", rt::Value::date(first)},
                                       {"do", rt::Value::date(first + 16)},
                                       {"l_dni", num(17)},
                                       {"procent", num(80)},
                                       {"dat_wyp", rt::Value::date(first + 20)},
                                       {"data_prawa", rt::Value::date(first)},
                                       {"nr_l_4", txt("ABC1")}});
    setMain("dni_ch", num(17));
    setMain("data_zus", rt::Value::date(first));
    setMain("data_do", rt::Value::date(0));  // no counter reset yet
    area("main").commit();
    rt::context().memvars.assign("suma_dni1", num(17));
    area().goTo(recno);
    return recno;
  }

  // The counter reset the form's rules offer after a break of 60 days, as they leave it in MAIN's
  // buffer (not written) once the clerk says "Tak": the counter at 0 in the record and the header,
  // the end of the sickness it counts from. Call in the register.
  void resetCounterInTheForm() {
    setMain("dni_ch", num(0));
    setMain("data_do", rt::Value::date(resetEnd()));
    rt::context().memvars.assign("suma_dni1", num(0));
  }
  int32_t resetEnd() const { return first - 100; }
  // While `reset` lives, the form's start-date rule (OK_OD) ends with that reset.
  void resetInTheForm(test_support::ScopedFunctions& reset) {
    const rt::NativeFunction rule = *rt::functions().find("OK_OD");
    reset.replace("OK_OD", [this, rule](rt::Args& a) {
      rt::Value v = rule(a);
      resetCounterInTheForm();
      return v;
    });
  }

  // The register opened again for the employee after a kill, as the browse's entry does: his
  // counter before and after the settling of a journal left, the days of his records, the start
  // of his sick-pay count and the end of the sickness his counter counts from.
  struct Reopened {
    int counterLeft = -1, counter = -1, days = -1;
    int32_t sickPayStart = -1, sicknessEnd = -1;
  };
  Reopened reopened() {
    Reopened r;
    start([&] {
      // What the table layer mended after a power cut is told among the messages.
      rt::db::setDamageNotice([this](const std::string& text) { messages.push_back(text); });
      ASSERT_TRUE(call("_OPEN_SET", {txt("MAIN | SLOWNIK | DANE_WE | NIEOBEC | MAIN_2"), txt("SSSSS")})
                      .logicalOr(false));
      select("main");
      call("DBSEEK", {txt(kEmployee)});
      ASSERT_TRUE(call("_REC_LOCK").logicalOr(false));
      r.counterLeft = int(mainField("dni_ch").numOr(-1));
      zus::settleInterruptedSave(kEmployee);
      r.counter = int(mainField("dni_ch").numOr(-1));
      r.sickPayStart = mainField("data_zus").date();
      r.sicknessEnd = mainField("data_do").date();
      select("nieobec");
      r.days = daysOfRecords();
      call("DBCLOSEALL");
    });
    return r;
  }

  // `change`, made in the register, killed at each point of the failure seam in turn (every call
  // that changes the disk or takes a lock while it holds `armed` true, and the moment after its
  // last one); after each kill the register is opened again for the employee:
  // his counter must go with his records (`counterFor` what was found; the days themselves unless
  // the change resets the counter) and no journal be left, and `check` looks further. Gives the
  // number of kills and of those that fell between the record's write and the counter's.
  std::pair<int, int> killedAtEachWrite(
      const std::string& what, const std::function<void(bool& armed)>& change,
      const std::function<void(const Reopened&)>& check,
      const std::function<int(const Reopened&)>& counterFor = [](const Reopened& r) { return r.days; }) {
    int kills = 0, halfDone = 0;
    for (int k = 1; k < 300; ++k) {
      SCOPED_TRACE(what + ", killed at point " + std::to_string(k));
      bool armed = false;
      const int code = rt::db::testing::killedAtPoint(
          k, [&](const rt::db::File::Point&) { return armed; },
          [&] {
            inRegister([&] { change(armed); });
            return 0;
          });
      if (code == 0) break;  // the change ended before its (k - 1)-th point
      if (code != -SIGKILL) {
        ADD_FAILURE() << "the child ended with " << code << ", not killed";
        break;
      }
      ++kills;
      const Reopened r = reopened();
      if (r.counterLeft != counterFor(r)) ++halfDone;
      EXPECT_EQ(r.counter, counterFor(r));
      check(r);
      EXPECT_FALSE(std::filesystem::exists(journal()));
      EXPECT_FALSE(std::filesystem::exists(zus::SaveJournal::temporaryOf(journal())));
    }
    return {kills, halfDone};
  }

  // The employee without benefits and his counter at 0 on the disk. Call in the register.
  uint32_t noBenefit() {
    rt::context().memvars.declarePrivate("_kod_fun", txt(""));
    first = rt::context().memvars.get("lum_data").date();
    setMain("dni_ch", num(0));
    area("main").commit();
    return 0;
  }

  // Every page of NIEOBEC's orders read once, as a clerk's browsing has read them before another
  // workstation starts its index change: the form's own reads then need no lock.
  static void readEveryOrder() {
    rt::db::WorkArea& reg = area();
    const uint32_t kept = reg.recno();
    const int order = reg.order();
    const rt::Value top = reg.scope(0), bottom = reg.scope(1);
    reg.setScope(0, {});
    reg.setScope(1, {});
    for (int n = 1; n <= reg.orderCount(); ++n) {
      reg.setOrder(n);
      for (reg.goTop(); !reg.eof(); reg.skip(1)) {
      }
    }
    reg.setOrder(order);
    reg.setScope(0, top);
    reg.setScope(1, bottom);
    reg.goTo(kept);
  }

  // The employee's counter and his live records as the files hold them, read afresh after the
  // program ended: the counter, the days of his counted sickness records, the end and sick note
  // of the last, and what a comparison of NIEOBEC's orders with its records finds.
  struct OnDisk {
    int counter = -1, days = 0;
    int32_t to = 0, sicknessEnd = -1;
    std::string note, orders;
  };
  OnDisk onDisk() {
    OnDisk d;
    start([&] {
      rt::db::UseOptions shared;
      shared.shared = true;
      rt::db::WorkArea& reg = rt::db::workAreas().use(file("NIEOBEC.dbf"), shared);
      for (reg.goTop(); !reg.eof(); reg.skip(1)) {
        if (reg.deleted() || reg.get(size_t(reg.fieldIndex("nr_prac"))).strOr("") != kEmployee) continue;
        if (reg.get(size_t(reg.fieldIndex("o_zlicz"))).logicalOr(false)) continue;
        d.days += int(reg.get(size_t(reg.fieldIndex("l_dni"))).numOr(0));
        d.to = reg.get(size_t(reg.fieldIndex("do"))).date();
        d.note = reg.get(size_t(reg.fieldIndex("nr_l_4"))).strOr("");
      }
      d.orders = rt::db::testing::compareOrdersWithScan(reg);
      rt::db::WorkArea& main = rt::db::workAreas().use(file("MAIN.dbf"), shared);
      for (main.goTop(); !main.eof(); main.skip(1))
        if (main.get(size_t(main.fieldIndex("nr_prac"))).strOr("") == kEmployee) {
          d.counter = int(main.get(size_t(main.fieldIndex("dni_ch"))).numOr(-1));
          d.sicknessEnd = main.get(size_t(main.fieldIndex("data_do"))).date();
        }
      rt::db::workAreas().closeAll();
    });
    return d;
  }

  // A process holding NIEOBEC's index lock, as another workstation changing the index does,
  // from when it is told the index's path until it is told to go.
  static Child indexLockHolder() {
    return Child([](int up, int down) {
      rt::db::File index = rt::db::File::open(rt::db::testing::readLineFrom(down));
      if (!index.lockRange(rt::db::kIndexFileLock.offset, rt::db::kIndexFileLock.length)) return 1;
      rt::db::testing::sendLine(up, "held");
      rt::db::testing::readLineFrom(down);
      return 0;
    });
  }

  std::vector<int> endKeys(int32_t to) const { return join({{K_ENTER}, dateKeys(rt::Value::date(to))}); }
  // Enter through the entries before the sick note's number (dates, days, right, percentage,
  // payout, count flag, the sick note's dates and reduction, months, letter code), then "Z".
  static std::vector<int> noteKeys() { return join({std::vector<int>(12, K_ENTER), text("Z")}); }

  // A new sickness benefit of the 5 days from the working date on (kind, first day, last day,
  // days, right, percentage, payout date).
  std::vector<int> newBenefitKeys() const {
    return join({text("CHOR_ZUS"), {K_ENTER, K_ENTER}, dateKeys(rt::Value::date(first + 4)), {K_ENTER},
                 {K_ENTER, K_ENTER, K_ENTER}, dateKeys(rt::Value::date(first + 9))});
  }
  // A change of the employee's register as the clerk makes it, on the benefit it needs (made by
  // prepareChange): a longer end date or a new benefit saved with Ctrl+W, or the record deleted.
  enum class Change { EndDate, NewBenefit, Deletion };
  void prepareChange(Change c) {
    if (c == Change::NewBenefit) noBenefit();
    else sicknessOf17Days();
  }
  void makeChange(Change c) {
    if (c == Change::Deletion) {
      select("nieobec");
      zus::KAS_ZASILEK();
    } else if (c == Change::NewBenefit) {
      edit(true, join({newBenefitKeys(), {K_CTRL_W}}));
    } else {
      edit(false, join({endKeys(first + 17), {K_CTRL_W}}));
    }
  }

  // Every disk the power cut model gives from point `from` on, written and the register opened
  // again for the employee: his counter goes with his records, with or without the change (the
  // days `without` or `with`), and no journal is left; or the opening names the journal. Gives
  // the number of disks and of those named.
  std::pair<int, int> reopenedAfterEachCut(const test_support::PowerCutDisk& disk, int without, int with,
                                           size_t from = 0) {
    int states = 0, named = 0;
    disk.forEachState([&](const test_support::PowerCutState& s) {
      SCOPED_TRACE(s.what);
      ++states;
      s.writeTo(dir);
      messages.clear();
      const Reopened r = reopened();
      if (company_test::anyContains(messages, journal())) {
        ++named;
        return;
      }
      EXPECT_TRUE(r.days == without || r.days == with) << r.days;
      EXPECT_EQ(r.counter, r.days);
      EXPECT_FALSE(std::filesystem::exists(journal()));
    }, from);
    return {states, named};
  }

  int32_t first = 0;
};

// Another workstation holds NIEOBEC's index lock when the clerk saves a changed end date or sick
// note, or a new benefit: the save says it will not be made and writes nothing, the counter stays
// with the records as they were, the clerk is back in the form; whether the lock is held through
// the register's closing or freed before it, nothing of the save reaches the disk, nor a counter
// reset the form made before it. Freed while the clerk is back in the form, Ctrl+W saves the change
// whole, counter and all.
TEST_F(SaveAgainstOthers, ASaveRefusedForTheIndexLockWritesNothingThenOrAtTheClosing) {
  enum class Change { EndDate, SickNote, NewBenefit };
  enum class Then { HeldThroughClosing, FreedBeforeClosing, FreedAndSavedAgain };
  struct Case {
    const char* what;
    Change change;
    Then then;
    bool reset = false;  // the counter reset by the form before the save
  } cases[] = {
      {"end date, lock held through the closing", Change::EndDate, Then::HeldThroughClosing},
      {"sick note, lock freed before the closing", Change::SickNote, Then::FreedBeforeClosing},
      {"new benefit, lock held through the closing", Change::NewBenefit, Then::HeldThroughClosing},
      {"end date, lock freed, saved again", Change::EndDate, Then::FreedAndSavedAgain},
      {"sick note, lock freed, saved again", Change::SickNote, Then::FreedAndSavedAgain},
      {"end date after a counter reset, lock held through the closing", Change::EndDate, Then::HeldThroughClosing,
       true},
  };
  int32_t sicknessEnd = -1;  // MAIN's data_do as the fixture leaves it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    Child holder = indexLockHolder();
    bool held = true;
    auto freeTheLock = [&] {
      if (!held) return;
      holder.send("go");
      EXPECT_EQ(holder.wait(), 0);
      held = false;
    };
    // Back in the form after the message: Ctrl+W once more, or Esc and "Nie".
    const bool again = c.then == Then::FreedAndSavedAgain;
    replace("KOM3", [&](rt::Args& a) {
      messages.push_back(company_test::messageText(a[0]));
      if (again && messages.back() == zus::kSaveRefused) freeTheLock();
      return rt::Value();
    });
    // A new benefit comes to an employee without any.
    const bool isNew = c.change == Change::NewBenefit;
    const int days = isNew ? 0 : again && c.change == Change::EndDate ? 18 : 17;
    auto lastDay = [&] { return isNew ? 0 : first + days - 1; };  // `first` is the working date
    inRegister([&] {
      const uint32_t recno = isNew ? noBenefit() : sicknessOf17Days();
      sicknessEnd = mainField("data_do").date();
      test_support::ScopedFunctions reset;
      if (c.reset) resetInTheForm(reset);
      readEveryOrder();
      holder.send(file("NIEOBEC.cdx"));
      ASSERT_EQ(rt::db::testing::readLineWithin(holder.fromChild(), std::chrono::milliseconds(5000)), "held");

      std::vector<int> keys = c.change == Change::EndDate    ? endKeys(first + 17)
                              : c.change == Change::SickNote ? noteKeys()
                                                             : newBenefitKeys();
      keys = join({keys, {K_CTRL_W}});
      keys = again ? join({keys, {K_CTRL_W}}) : join({keys, {K_ESC}, text("N")});
      const rt::Value saved = edit(isNew, keys);
      EXPECT_EQ(saved.logicalOr(false), again);
      EXPECT_TRUE(company_test::anyContains(messages, zus::kSaveRefused)) << ::testing::PrintToString(messages);
      EXPECT_NE(std::string(zus::kSaveRefused).find("zapis nie nasta`pi"), std::string::npos);
      EXPECT_EQ(mainField("dni_ch").numOr(0), days);
      EXPECT_EQ(rt::context().memvars.get("suma_dni1").numOr(0), days);
      if (!isNew) {
        area().goTo(recno);
        EXPECT_EQ(field("do").date(), lastDay());
      }
      if (c.then == Then::FreedBeforeClosing) freeTheLock();
    });
    freeTheLock();
    const OnDisk d = onDisk();
    EXPECT_EQ(d.counter, days);
    EXPECT_EQ(d.sicknessEnd, sicknessEnd);
    EXPECT_EQ(d.days, days);
    EXPECT_EQ(d.to, lastDay());
    if (!isNew) {
      EXPECT_EQ(d.note.substr(0, 4), again && c.change == Change::SickNote ? "ZBC1" : "ABC1");
    }
    EXPECT_EQ(d.orders, "");
    EXPECT_FALSE(std::filesystem::exists(journal()));
  }
}

// A save killed at each point of the failure seam in turn, for a longer end date of a benefit (17
// days to 18), for a new benefit of 5 days (none before), for the longer end date after the form
// reset the counter (not written yet; the save takes the 17 days off the reset counter and adds
// 18), and for a new sick-note number after that reset (the record as the counters see it stays):
// once the register has opened for the employee again, his counter goes with his records (the
// save whole, or none of it), the reset's end of the sickness with it, and no journal is left.
TEST_F(SaveAgainstOthers, ASaveKilledAtAnyPointLeavesTheCounterEqualToTheRecordsAfterTheNextOpening) {
  enum class Change { EndDate, NewBenefit, SickNote };
  struct Case {
    const char* what;
    Change change;
    int without, with;  // the records' days without the save and with it
    int counterWith;    // the counter that goes with the save
    bool reset = false;
  } cases[] = {
      {"end date of a benefit", Change::EndDate, 17, 18, 18},
      {"new benefit", Change::NewBenefit, 0, 5, 5},
      {"a counter reset by the form, not committed", Change::EndDate, 17, 18, 1, true},
      {"a new sick note after a counter reset", Change::SickNote, 17, 17, 0, true},
  };
  start([&] { first = rt::context().memvars.get("lum_data").date(); });
  for (const Case& c : cases) {
    const bool isNew = c.change == Change::NewBenefit;
    // The save whole: its records, or (where they stay as they were) the reset's end of the sickness.
    auto saved = [&](const Reopened& r) {
      return c.change == Change::SickNote ? r.sicknessEnd == resetEnd() : r.days == c.with;
    };
    const auto [kills, halfDone] = killedAtEachWrite(
        c.what,
        [&](bool& armed) {
          std::vector<int> keys;
          if (isNew) {
            noBenefit();
            keys = join({newBenefitKeys(), {K_CTRL_W}});
          } else {
            sicknessOf17Days();
            keys = join({c.change == Change::SickNote ? noteKeys() : endKeys(first + 17), {K_CTRL_W}});
          }
          test_support::ScopedFunctions reset;
          if (c.reset) resetInTheForm(reset);
          armed = true;
          edit(isNew, keys);
          armed = false;
        },
        [&](const Reopened& r) {
          EXPECT_TRUE(r.days == c.without || r.days == c.with) << r.days;
          if (r.counterLeft != r.counter) {
            EXPECT_EQ(onDisk().counter, r.counter) << "the settled counter is on the disk";
          }
          if (c.reset) {
            EXPECT_EQ(r.sicknessEnd == resetEnd(), saved(r));
          }
        },
        [&](const Reopened& r) { return saved(r) ? c.counterWith : r.days; });
    EXPECT_GE(kills, 3) << c.what;
    if (c.change != Change::SickNote) {
      EXPECT_GE(halfDone, 1) << c.what << ": no kill fell between the record's write and the counter's";
    }
  }
}

// The same for a deletion from the browse (Del) of a sickness benefit of 17 days, the one the
// sick-pay count started with: after the next opening the counter (17, or 0 once deleted) and
// the start of the count (emptied by the deletion) go with what NIEOBEC holds, and no journal
// is left.
TEST_F(SaveAgainstOthers, ADeletionKilledAtAnyPointLeavesTheCounterEqualToTheRecordsAfterTheNextOpening) {
  start([&] { first = rt::context().memvars.get("lum_data").date(); });
  const auto [kills, halfDone] = killedAtEachWrite(
      "deletion",
      [&](bool& armed) {
        sicknessOf17Days();
        select("nieobec");
        armed = true;
        zus::KAS_ZASILEK();
        armed = false;
      },
      [&](const Reopened& r) {
        EXPECT_TRUE(r.days == 0 || r.days == 17) << r.days;
        EXPECT_EQ(r.sickPayStart, r.days == 0 ? 0 : first);
      });
  EXPECT_GE(kills, 3);
  EXPECT_GE(halfDone, 1) << "no kill fell between the record's write and the counter's";
}

// A save of a longer end date, of a new benefit, and a deletion, with their k-th call of the
// failure seam failing (a write, a rename, a removal or a sync failing, a lock held elsewhere) for
// each k in turn: the change is made whole or the clerk is told what failed (the option's error,
// or the save's refusal), no moment lock of NIEOBEC or MAIN is left taken, and once the register
// opens again the counter goes with the records and no journal is left.
TEST_F(SaveAgainstOthers, AChangeFailingAtAnyCallSaysSoAndLeavesTheCounterWithTheRecords) {
  struct Case {
    const char* what;
    Change change;
    int with;  // the employee's days once the change is made
  } cases[] = {{"end date", Change::EndDate, 18}, {"new benefit", Change::NewBenefit, 5},
               {"deletion", Change::Deletion, 0}};
  start([&] { first = rt::context().memvars.get("lum_data").date(); });
  const std::vector<std::string> tables{file("NIEOBEC"), file("MAIN")};
  for (const Case& c : cases) {
    int failures = 0;
    for (int k = 1; k < 300; ++k) {
      SCOPED_TRACE(std::string(c.what) + ", call " + std::to_string(k) + " failing");
      messages.clear();
      std::optional<std::string> failed;
      std::string said;
      try {
        inRegister([&] {
          prepareChange(c.change);
          {
            rt::db::testing::SeamProbe probe(rt::db::testing::anyPoint, k);
            try {
              if (c.change == Change::Deletion) {
                select("nieobec");
                zus::KAS_ZASILEK();
              } else {
                const std::vector<int> keys = c.change == Change::NewBenefit ? newBenefitKeys() : endKeys(first + 17);
                edit(c.change == Change::NewBenefit, join({keys, {K_CTRL_W, K_ESC}, text("N")}));
              }
            } catch (const rt::Error& e) {
              for (const std::string& line : con::errorLines(e)) said += line + "\n";
            }
            failed = probe.failed();
          }
          while (h.keysLeft() > 0) rt::term::keyboard().inkey();  // the keys a failure left unread
          for (const std::string& m : messages)
            if (m.find("nie nasta`pi") != std::string::npos || m.find("na dysku") != std::string::npos)
              said += m + "\n";
          if (failed) {
            EXPECT_EQ(company_test::momentLocksTaken(tables), "") << *failed;
          }
        });
      } catch (const rt::Error& e) {
        // The tables' close at the program's end says again what a failed sync said.
        for (const std::string& line : con::errorLines(e)) said += line + "\n";
      }
      if (!failed) break;
      ++failures;
      const Reopened r = reopened();
      if (r.days != c.with) {
        EXPECT_NE(said, "") << "the clerk is told of " << *failed;
      }
      EXPECT_EQ(r.counter, r.days) << *failed;
      EXPECT_FALSE(std::filesystem::exists(journal())) << *failed;
    }
    EXPECT_GE(failures, 5) << c.what;
  }
}

// A damaged journal the opening named (and kept) is there when the clerk saves a longer end date
// or deletes the benefit: either is refused with a message naming the journal, which keeps its
// bytes, and neither table changes.
TEST_F(SaveAgainstOthers, ASaveOrADeletionBesideADamagedJournalIsRefusedAndKeepsIt) {
  const std::string damaged = "ZAPIS\nnot a journal\n";
  for (const bool deletion : {false, true}) {
    SCOPED_TRACE(deletion ? "deletion" : "save");
    messages.clear();
    replace("KOM3", [&](rt::Args& a) {
      messages.push_back(company_test::messageText(a[0]));
      return rt::Value();
    });
    inRegister([&] {
      sicknessOf17Days();
      { std::ofstream(journal(), std::ios::binary) << damaged; }
      if (deletion) {
        select("nieobec");
        zus::KAS_ZASILEK();
      } else {
        EXPECT_FALSE(edit(false, join({endKeys(first + 17), {K_CTRL_W, K_ESC}, text("N")})).logicalOr(true));
      }
    });
    EXPECT_TRUE(company_test::anyContains(messages, "Uszkodzony plik dziennika zapisu: " + journal()))
        << ::testing::PrintToString(messages);
    EXPECT_EQ(rt::db::testing::readFile(journal()), damaged);
    const OnDisk d = onDisk();
    EXPECT_EQ(d.counter, 17);
    EXPECT_EQ(d.days, 17);
    EXPECT_EQ(d.to, first + 16);
    std::filesystem::remove(journal());
  }
}

}  // namespace
}  // namespace form_test

namespace form_test {
namespace {

// A save (a longer end date, a new benefit) or a deletion cut by a power cut at any moment, as
// ext4 may leave the disk then: once the register has opened for the employee again, his counter
// goes with the days of his records (the change whole, or none of it), or the opening names the
// journal it could not settle.
TEST_F(SaveAgainstOthers, APowerCutAtAnyMomentOfASaveOrADeletionLeavesTheCounterWithTheRecordsOrNamesTheJournal) {
  struct Case {
    const char* what;
    Change change;
    int without, with;  // the records' days without the change and with it
  } cases[] = {{"end date of a benefit", Change::EndDate, 17, 18},
               {"new benefit", Change::NewBenefit, 0, 5},
               {"deletion", Change::Deletion, 17, 0}};
  start([&] { first = rt::context().memvars.get("lum_data").date(); });
  replace("KOM3", [&](rt::Args& a) {
    messages.push_back(company_test::messageText(a[0]));
    return rt::Value();
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<test_support::PowerCutDisk> disk;
    inRegister([&] {
      prepareChange(c.change);
      disk.emplace(dir);
      makeChange(c.change);
    });
    disk->stop();
    const auto [states, named] = reopenedAfterEachCut(*disk, c.without, c.with);
    EXPECT_GT(states, 5);
    EXPECT_EQ(named, 0) << "a power cut leaves no journal the opening cannot settle";
  }
}

}  // namespace
}  // namespace form_test

namespace form_test {
namespace {

// What a save or a deletion syncs, once the register is open: the journal, then what the tables'
// commits wrote (NIEOBEC's table and, when an entry of its index moved, the index; MAIN), four at
// most; no memo changes here.
TEST_F(SaveAgainstOthers, ASaveOrADeletionSyncsItsJournalAndTheTablesItWroteOnce) {
  const std::string journalName = zus::SaveJournal::pathFor(".", kEmployee).substr(2);
  struct Case {
    const char* what;
    Change change;
    std::vector<std::string> syncs;
  } cases[] = {
      {"end date of a benefit", Change::EndDate, {journalName, "NIEOBEC.dbf", "NIEOBEC.cdx", "MAIN.dbf"}},
      {"new benefit", Change::NewBenefit, {journalName, "NIEOBEC.dbf", "NIEOBEC.cdx", "MAIN.dbf"}},
      {"deletion", Change::Deletion, {journalName, "NIEOBEC.dbf", "MAIN.dbf"}},
  };
  start([&] { first = rt::context().memvars.get("lum_data").date(); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> syncs;
    inRegister([&] {
      prepareChange(c.change);
      rt::db::File::setSyncObserver([&](const std::string& path) { syncs.push_back(rt::db::File::nameOf(path)); });
      makeChange(c.change);
      rt::db::File::setSyncObserver({});
    });
    EXPECT_EQ(syncs, c.syncs);
  }
}

// A sync of a table the save wrote fails (a full export or a quota on a file server fails the
// flush): the clerk is told the save may not be on the disk, with the file; the journal stays, and
// the next opening of the employee settles the counter with what the records hold.
TEST_F(SaveAgainstOthers, ASaveWhoseSyncFailsSaysItMayNotBeOnTheDiskAndKeepsItsJournal) {
  start([&] { first = rt::context().memvars.get("lum_data").date(); });
  for (const std::string failing : {"NIEOBEC.dbf", "NIEOBEC.cdx", "MAIN.dbf"}) {
    SCOPED_TRACE(failing);
    messages.clear();
    bool journalKept = false;
    inRegister([&] {
      prepareChange(Change::EndDate);
      rt::db::File::setFault([&](const rt::db::File::Point& p) {
        return p.call == rt::db::File::Call::Sync && rt::db::File::nameOf(p.path) == failing ? ENOSPC : 0;
      });
      makeChange(Change::EndDate);
      rt::db::File::setFault({});
      journalKept = std::filesystem::exists(journal());
      try {
        call("DBCLOSEALL");
      } catch (const rt::Error&) {
        // the close says again what the sync said
      }
    });
    EXPECT_TRUE(journalKept);
    EXPECT_TRUE(company_test::anyContains(messages, "Zapis mox`e nie byc` na dysku (plik " + failing));
    const Reopened r = reopened();
    EXPECT_EQ(r.counter, r.days);
    EXPECT_EQ(r.days, 18);
    EXPECT_FALSE(std::filesystem::exists(journal()));
  }
}

// The index's standing witness could not be synced at the register's opening (the first sync of
// the index fails, and every later one of that opening with it): the save's write is refused
// before anything of it reaches the tables, and the clerk is told the save was not made, not that
// it may not be on the disk. The counters and the register stay as they were, no journal is left.
TEST_F(SaveAgainstOthers, ASaveRefusedForTheStandingWitnessSaysItWasNotMade) {
  start([&] { first = rt::context().memvars.get("lum_data").date(); });
  messages.clear();
  bool journalLeft = true;
  inRegister([&] {
    prepareChange(Change::EndDate);
    const uint32_t benefit = area().recno();
    // The register left (its close takes the witness off) and entered again, the index's syncs
    // failing from its opening on.
    call("_CLOSE_SET", {txt("MAIN")});
    rt::db::File::setFault([&](const rt::db::File::Point& p) {
      return p.call == rt::db::File::Call::Sync && rt::db::File::nameOf(p.path) == "NIEOBEC.cdx" ? EIO : 0;
    });
    ASSERT_TRUE(call("_OPEN_SET", {txt("MAIN | SLOWNIK | DANE_WE | NIEOBEC | MAIN_2"), txt("SSSSS")}).logicalOr(false));
    area().readyForIndexWrites();
    select("main");
    call("DBSEEK", {txt(kEmployee)});
    ASSERT_TRUE(call("_REC_LOCK").logicalOr(false));
    scopeRegister();
    area().goTo(benefit);
    // Refused, the clerk is back in the form: Esc, and "N" to leave it unsaved.
    EXPECT_FALSE(edit(false, join({endKeys(first + 17), {K_CTRL_W, K_ESC}, text("N")})).logicalOr(true));
    rt::db::File::setFault({});
    journalLeft = std::filesystem::exists(journal());
    try {
      call("DBCLOSEALL");
    } catch (const rt::Error&) {
      // the close names the index's failed sync again
    }
  });
  EXPECT_TRUE(company_test::anyContains(messages, "Zapis nie zostal` wykonany (plik NIEOBEC.cdx"))
      << ::testing::PrintToString(messages);
  EXPECT_FALSE(company_test::anyContains(messages, "nie byc` na dysku")) << ::testing::PrintToString(messages);
  EXPECT_FALSE(journalLeft);
  EXPECT_EQ(onDisk().days, 17);
}

// A whole journal that appeared after the opening settled (another workstation's save, killed) is
// never called damaged, nor is the clerk told to delete it: the save is refused, the journal kept
// for the employee's next opening to settle.
TEST_F(SaveAgainstOthers, ASaveBesideAWholeJournalIsRefusedWithoutCallingItDamaged) {
  replace("KOM3", [&](rt::Args& a) {
    messages.push_back(company_test::messageText(a[0]));
    return rt::Value();
  });
  std::string whole;
  inRegister([&] {
    sicknessOf17Days();
    zus::SaveIntent intent;
    intent.record.nr = "    1";
    zus::SaveJournal::write(journal(), intent);
    whole = rt::db::testing::readFile(journal());
    EXPECT_FALSE(edit(false, join({endKeys(first + 17), {K_CTRL_W, K_ESC}, text("N")})).logicalOr(true));
  });
  EXPECT_FALSE(company_test::anyContains(messages, "Uszkodzony plik dziennika zapisu")) << ::testing::PrintToString(messages);
  EXPECT_FALSE(company_test::anyContains(messages, "usun`")) << ::testing::PrintToString(messages);
  EXPECT_TRUE(company_test::anyContains(messages, journal())) << ::testing::PrintToString(messages);
  EXPECT_EQ(rt::db::testing::readFile(journal()), whole);
  EXPECT_EQ(onDisk().days, 17);
  std::filesystem::remove(journal());
}

}  // namespace
}  // namespace form_test

namespace form_test {
namespace {

// A save killed at the sync of a table it wrote, or whose sync of one failed (the system then marks
// the pages clean unwritten, and no later sync carries them): the next opening of the employee
// settles it, and a power cut at any moment of the failed save or of that opening, as ext4 may
// leave the disk, leaves the counter with the records once the register opens for him again, and
// no journal.
TEST_F(SaveAgainstOthers, APowerCutAfterTheSettleOfAKilledOrFailedSaveLeavesTheCounterWithTheRecords) {
  enum Before { Killed, SyncFailed };
  struct Case {
    const char* what;
    Change change;
    Before before;
    const char* file;    // killed at its sync, or its sync failing
    int without, with;   // the records' days without the change and with it
  } cases[] = {{"end date, killed at the register's sync", Change::EndDate, Killed, "NIEOBEC.dbf", 17, 18},
               {"deletion, killed at the employee table's sync", Change::Deletion, Killed, "MAIN.dbf", 17, 0},
               {"end date, the register's sync failed", Change::EndDate, SyncFailed, "NIEOBEC.dbf", 17, 18},
               {"end date, the employee table's sync failed", Change::EndDate, SyncFailed, "MAIN.dbf", 17, 18},
               {"deletion, the register's sync failed", Change::Deletion, SyncFailed, "NIEOBEC.dbf", 17, 0}};
  start([&] { first = rt::context().memvars.get("lum_data").date(); });
  replace("KOM3", [&](rt::Args& a) {
    messages.push_back(company_test::messageText(a[0]));
    return rt::Value();
  });
  auto never = [](const rt::db::File::Point&) { return false; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<test_support::PowerCutDisk> disk;
    test_support::PowerCutDisk::Options options;
    options.randomStates = 1;
    if (c.before == Killed) {
      test_support::DiskOfAKilledProcess killed(dir);
      Child child([&](int, int) {
        killed.follow();
        inRegister([&] {
          prepareChange(c.change);
          rt::db::File::setFault([&](const rt::db::File::Point& p) {
            if (p.call == rt::db::File::Call::Sync && rt::db::File::nameOf(p.path) == c.file) ::raise(SIGKILL);
            return 0;
          });
          makeChange(c.change);
        });
        return 0;
      });
      ASSERT_EQ(child.wait(), -SIGKILL);
      options.onDisk = killed.onDisk();
      disk.emplace(dir, options);
    } else {
      bool failed = false;
      inRegister([&] {
        prepareChange(c.change);
        disk.emplace(dir, options);
        rt::db::File::setFault(disk->failingSyncs([&](const rt::db::File::Point& p) {
          return !failed && rt::db::File::nameOf(p.path) == c.file && (failed = true);
        }));
        makeChange(c.change);
        rt::db::File::setFault(disk->failingSyncs(never));
        try {
          call("DBCLOSEALL");
        } catch (const rt::Error&) {
          // the close says again what the sync said
        }
      });
      ASSERT_TRUE(failed);
    }
    ASSERT_TRUE(std::filesystem::exists(journal()));
    rt::db::File::setFault(disk->failingSyncs(never));
    messages.clear();
    const Reopened settled = reopened();
    rt::db::File::setFault({});
    disk->stop();
    EXPECT_FALSE(std::filesystem::exists(journal())) << ::testing::PrintToString(messages);
    EXPECT_EQ(settled.counter, settled.days);
    const auto [states, named] = reopenedAfterEachCut(*disk, c.without, c.with);
    EXPECT_GT(states, 3);
    EXPECT_EQ(named, 0) << "a power cut leaves no journal the opening cannot settle";
  }
}

// A journal that is there and cannot be read (an EIO from a file server) is no absent journal: the
// opening names it and keeps it, the counter stays as it is, and a save is refused while it stays.
TEST_F(SaveAgainstOthers, AnUnreadableJournalIsNamedKeptAndStopsTheSave) {
  replace("KOM3", [&](rt::Args& a) {
    messages.push_back(company_test::messageText(a[0]));
    return rt::Value();
  });
  std::string whole;
  std::vector<std::string> atOpening;
  int counter = -1;
  inRegister([&] {
    sicknessOf17Days();
    zus::SaveIntent intent;
    intent.record.nr = kEmployee;
    intent.before = {17, 0, 0};
    intent.after = {18, 0, 0};
    zus::SaveJournal::write(journal(), intent);
    whole = rt::db::testing::readFile(journal());
    const std::string name = rt::db::File::nameOf(journal());
    rt::db::File::setReadFault([&](const rt::db::File& f, uint64_t, size_t) {
      return rt::db::File::nameOf(f.path()) == name ? EIO : 0;
    });
    messages.clear();
    zus::settleInterruptedSave(kEmployee);
    atOpening = messages;
    counter = int(mainField("dni_ch").numOr(-1));
    messages.clear();
    EXPECT_FALSE(edit(false, join({endKeys(first + 17), {K_CTRL_W, K_ESC}, text("N")})).logicalOr(true));
    rt::db::File::setReadFault({});
  });
  EXPECT_TRUE(company_test::anyContains(atOpening, "Nie mox`na odczytac` dziennika zapisu: " + journal()))
      << ::testing::PrintToString(atOpening);
  EXPECT_EQ(counter, 17);
  EXPECT_TRUE(company_test::anyContains(messages, "Nie mox`na odczytac` dziennika zapisu: " + journal()))
      << ::testing::PrintToString(messages);
  EXPECT_EQ(rt::db::testing::readFile(journal()), whole);
  EXPECT_EQ(onDisk().days, 17);
  std::filesystem::remove(journal());
}

}  // namespace
}  // namespace form_test
