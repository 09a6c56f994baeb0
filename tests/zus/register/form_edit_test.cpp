// The benefit edit form on a register: a new record entered and saved, an existing one edited,
// left with Esc, refused, or held by another workstation; the keys bound while it is open.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "runtime/db/file.h"
#include "runtime/term/keyboard.h"
#include "runtime/term/leave_request.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/zus/register/form_fixture.h"
#include "zus/register/form_edit.h"

namespace form_test {
namespace {

using namespace rt::term;

// Key code that stands for Ctrl+F3 in the key lists below; it is also one of the hot keys the
// Esc-in-the-kind test expects to be unbound once the form is gone.
constexpr int kCtrlF3 = -22;

// Fixture for the edit form on an open register, adding a stored benefit that the form can be
// opened on.
class EditForm : public BenefitForm {
 protected:
  // Appends a five-day benefit and returns its record number. If the memvar lum_data holds day D,
  // the record runs from D to D+4, has a payout on D+9 and status 4, and it defaults to kind Z01
  // at 80 percent. The tests expect status 4 while the record is untouched and 94 once the form
  // has saved it.
  uint32_t calculatedSickness(double percent = 80, const char* kind = "Z01") {
    rt::Value first = rt::context().memvars.get("lum_data");
    return addBenefit({{"zasilek", txt(kind)},
                       {"od", first},
                       {"do", rt::Value::date(first.date() + 4)},
                       {"l_dni", num(5)},
                       {"procent", num(percent)},
                       {"dat_wyp", rt::Value::date(first.date() + 9)},
                       {"data_prawa", first},
                       {"status", num(4)},
                       {"wartosc", num(250, 2)},
                       {"nr_stat", txt("AB")}});
  }
};

TEST_F(EditForm, NewRecordIsEnteredAndSavedWithItsFieldsAndCounters) {
  std::string formScreen, statusLine;
  // The OK_DO hook runs while the form is still drawn, so it takes the screen and the status line
  // (row 24) as the user sees them during entry.
  onCall["OK_DO"] = [&] {
    formScreen = h.textUtf8();
    statusLine = h.line(24);
  };
  inRegister([&] {
    const rt::Value first = rt::context().memvars.get("lum_data");
    const rt::Value payout = rt::Value::date(first.date() + 9);
    // Each field takes the accepted default except the kind, the percentage and the payout date,
    // which are typed; Ctrl+W then saves.
    std::vector<int> keys = join({text("CHOR_ZUS"), {K_ENTER},         // kind
                                  {K_ENTER, K_ENTER, K_ENTER, K_ENTER},  // od, do, days, right
                                  text("80"), {K_ENTER},               // percentage
                                  dateKeys(payout), {K_CTRL_W}});
    rt::Value saved = edit(true, keys);
    EXPECT_TRUE(saved.logicalOr(false));

    EXPECT_FALSE(rt::context().memvars.get("brak_nb").logical());
    select("nieobec");
    area().goTop();
    ASSERT_FALSE(area().eof());
    EXPECT_EQ(field("nr_prac").str(), kEmployee);
    EXPECT_EQ(field("zasilek").str(), "Z01");
    EXPECT_EQ(field("od").date(), first.date());
    // With the defaults for both dates and the day count accepted, the saved record holds a single
    // day.
    EXPECT_EQ(field("l_dni").num(), 1);
    EXPECT_EQ(field("procent").num(), 80);
    EXPECT_EQ(field("dat_wyp").date(), payout.date());
    // A new record is stored with status 2, while an existing record saved from the form gets 94.
    EXPECT_EQ(field("status").num(), 2);
    EXPECT_FALSE(field("o_zlicz").logical());
    EXPECT_TRUE(field("czy_dz").logical());
    EXPECT_FALSE(field("place").logical());
    EXPECT_EQ(field("old_dni").num(), 0);
    // The first benefit of an employee without a start of the sick-pay count starts it.
    EXPECT_EQ(mainField("data_zus").date(), first.date());
    EXPECT_EQ(calls["AKT_DNI"], 1);
    ASSERT_EQ(lastArgs["AKT_DNI"].size(), 4u);
    // The first argument of AKT_DNI is 0 here, and 5 when a stored five-day record is saved, so it
    // carries the days the record held before the edit.
    EXPECT_EQ(lastArgs["AKT_DNI"][0].num(), 0);
    EXPECT_EQ(lastArgs["AKT_DNI"][1].str(), "T");
    // A new record held nothing in the counters.
    EXPECT_EQ(lastArgs["AKT_DNI"][3].str(), "N");
  });
  // The screen is read as UTF-8, so the labels are matched with their Polish letters, unlike the
  // messages.
  EXPECT_NE(formScreen.find("Rodzaj zasiłku: CHOR_ZUS"), std::string::npos) << formScreen;
  EXPECT_NE(formScreen.find("Data od:"), std::string::npos);
  EXPECT_NE(formScreen.find("Data wypłaty:"), std::string::npos);
  EXPECT_NE(formScreen.find("Czy wypadek poza pracą ?"), std::string::npos);
  EXPECT_NE(formScreen.find("Stawka dzienna kwotowo:  Nie"), std::string::npos) << formScreen;
  // Every key of the form, the saving Ctrl+W last, within the status line's 80 columns.
  for (const char* key : {"Enter-", "F5-", "F7-", "Ctrl_F2-", "Esc-", "Ctrl_W-Zapis"})
    EXPECT_NE(statusLine.find(key), std::string::npos) << key << " in " << statusLine;
}

// A new benefit's save killed at each write into the register table in turn, as a power cut
// could stop it: no blank benefit is left behind, only none or the whole one.
TEST_F(EditForm, ANewRecordKilledAtAnyWriteOfItsSaveLeavesNoBlankBenefit) {
  // The register's benefit table, which the parent process reopens after each killed child to
  // inspect what the save left on disk.
  const std::string table = (std::filesystem::path(dir) / "NIEOBEC.dbf").string();
  int kills = 0;
  // Each round runs the save in a child process that kills itself at the k-th write into
  // NIEOBEC.dbf, starting at 1. The loop stops at the first k the save never reaches.
  for (int k = 1; k < 100; ++k) {
    SCOPED_TRACE("killed at write " + std::to_string(k));
    // The child's exit status comes back from wait(): 0 when the lambda returned, and never 0 when
    // SIGKILL ended it.
    rt::db::testing::Child saving([&](int, int) {
      inRegister([&] {
        const rt::Value first = rt::context().memvars.get("lum_data");
        std::vector<int> keys = join({text("CHOR_ZUS"), {K_ENTER}, {K_ENTER, K_ENTER, K_ENTER, K_ENTER},
                                      text("80"), {K_ENTER}, dateKeys(rt::Value::date(first.date() + 9))});
        // Every write of the save from the k-th on is cut short by the kill.
        int writes = 0;
        // The form's keys are queued before the fault hook is set, and the hook is set inside
        // inRegister, so writes made while opening the register are not counted.
        h.keys(keys);
        rt::db::File::setWriteFault([&](const std::string& path, uint64_t, size_t) {
          // Only writes to the benefit table count towards k, and the k-th one kills the process
          // before that write is done.
          if (path.ends_with("NIEOBEC.dbf") && ++writes == k) ::raise(SIGKILL);
          return 0;
        });
        // The field entries come from the keys queued above; edit() is only given the saving
        // Ctrl+W.
        edit(true, {K_CTRL_W});
      });
      return 0;
    });
    if (saving.wait() == 0) break;  // the save ended before its k-th write
    ++kills;
    // The table is opened afresh under the alias reader, so the check sees the file as the killed
    // process left it.
    call("DBUSEAREA", {rt::Value::logical(true), rt::Value(), txt(table), txt("reader"), rt::Value::logical(true),
                       rt::Value::logical(true)});
    // Every record left behind must name an employee and a benefit kind; a half-written append
    // would show blanks in either field.
    for (call("DBGOTOP"); !call("EOF").logical(); call("DBSKIP")) {
      EXPECT_NE(suite::field("nr_prac").strOr("").find_first_not_of(' '), std::string::npos) << "a blank benefit";
      EXPECT_NE(suite::field("zasilek").strOr("").find_first_not_of(' '), std::string::npos) << "a benefit without its kind";
    }
    call("DBCLOSEAREA");
  }
  // Three kills or more prove the loop ran through at least three different writes of the save
  // before one run finished.
  EXPECT_GE(kills, 3) << "the save was killed at each of its writes";
}

TEST_F(EditForm, ExistingCalculatedRecordIsSavedWithTheEditedMark) {
  inRegister([&] {
    uint32_t recno = calculatedSickness();
    EXPECT_TRUE(edit(false, {K_CTRL_W}).logicalOr(false));
    area().goTo(recno);
    EXPECT_EQ(field("status").num(), 94);
    EXPECT_EQ(field("procent").num(), 80);
    EXPECT_EQ(field("l_dni").num(), 5);
    EXPECT_EQ(field("nr_stat").str(), "AB  ");
    // An existing record never starts the sick-pay count.
    EXPECT_EQ(mainField("data_zus").date(), 0);
    EXPECT_EQ(calls["AKT_DNI"], 1);
    // The five stored days are passed to AKT_DNI as the record's former day count.
    EXPECT_EQ(lastArgs["AKT_DNI"][0].num(), 5);
  });
}

TEST_F(EditForm, EscapeAndNoLeavesRecordStatusAndStartDateAsTheyWere) {
  // The hook writes a start date into the employee row the way the start-date rule could. The test
  // then expects that date to be taken back when the form is left with Esc and "N".
  onCall["OK_OD"] = [] { setMain("data_zus", day(2000, 1, 3)); };
  inRegister([&] {
    uint32_t recno = calculatedSickness();
    rt::Value result = edit(false, join({{K_ENTER, K_ESC}, text("N")}));
    EXPECT_TRUE(result.isLogical() && !result.logical());
    EXPECT_TRUE(asked("Czy zapisac` dane ?"));
    area().goTo(recno);
    EXPECT_EQ(field("status").num(), 4);
    EXPECT_EQ(mainField("data_zus").date(), 0);
    EXPECT_EQ(calls["AKT_DNI"], 0);
    // The form is expected to have called DAJ_SCOPY at least once even though nothing was saved.
    EXPECT_GE(calls["DAJ_SCOPY"], 1);
  });
}

// A hang-up in the form: the start of the count the start-date rule wrote goes back, as on Esc.
TEST_F(EditForm, AHangUpInTheFormLeavesTheStartDateAsItWas) {
  // Besides setting the start date, the hook asks the runtime to leave, as on SIGHUP, so that
  // edit() is ended by the LeaveRequested exception.
  onCall["OK_OD"] = [] {
    setMain("data_zus", day(2000, 1, 3));
    rt::term::requestLeave(SIGHUP);
  };
  inRegister([&] {
    calculatedSickness();
    EXPECT_THROW(edit(false, {K_ENTER, K_ENTER}), rt::term::LeaveRequested);
    // The pending leave is cleared before the test makes further runtime calls of its own.
    rt::term::clearLeaveRequest();
    EXPECT_EQ(mainField("data_zus").date(), 0);
  });
}

TEST_F(EditForm, EscapeAndYesSaves) {
  inRegister([&] {
    uint32_t recno = calculatedSickness();
    EXPECT_TRUE(edit(false, join({{K_ESC}, text("T")})).logicalOr(false));
    area().goTo(recno);
    EXPECT_EQ(field("status").num(), 94);
  });
}

// A second shared handle on the same table, under the alias OBCY, locks the record, so the form's
// save cannot lock it.
TEST_F(EditForm, RecordLockedByAnotherHandleIsNotSavedAndTheFormSaysSoAndStaysOpen) {
  inRegister([&] {
    uint32_t recno = calculatedSickness();
    rt::db::UseOptions other;
    other.shared = true;
    other.alias = "OBCY";
    rt::db::WorkArea& foreign = rt::db::workAreas().use(area().table().path(), other);
    foreign.goTo(recno);
    ASSERT_TRUE(foreign.lockCurrent());

    // Back in the form after the message: Esc and "Nie" leave it.
    rt::Value result = edit(false, join({{K_CTRL_W, K_ESC}, text("N")}));
    EXPECT_TRUE(result.isLogical() && !result.logical());
    EXPECT_TRUE(said(zus::kRecordBusy));
    EXPECT_TRUE(asked("Czy zapisac` dane ?"));
    EXPECT_EQ(calls["AKT_DNI"], 0);
    area().goTo(recno);
    EXPECT_EQ(field("status").num(), 4);
    // Closing the foreign area releases its lock before the fixture tears down.
    rt::db::workAreas().close(foreign.number());
  });
}

// Esc in the kind field of a new record returns NIL rather than false, and leaves the screen, the
// hot keys and the table as they were.
TEST_F(EditForm, EscapeInTheKindOfANewRecordLeavesNoTrace) {
  inRegister([&] {
    const std::string before = h.line(24);
    rt::Value result = edit(true, {K_ESC});
    EXPECT_TRUE(result.isNil());
    EXPECT_EQ(h.line(24), before);
    EXPECT_EQ(h.line(7).find("Rodzaj"), std::string::npos);
    // These key codes, Ctrl+F3 among them, are bound only while the form is open.
    for (int key : {-4, -6, -21, -22}) EXPECT_EQ(keyboard().hotKey(key), nullptr) << key;
    select("nieobec");
    area().goTop();
    EXPECT_TRUE(area().eof());
  });
}

TEST_F(EditForm, SaveIsRefusedOnlyWhereTheRulesSay) {
  struct Case {
    double percent;
    const char* kind;
    bool saved;
    const char* message;
  };
  // Only Z01 at 100 percent without an accident marked is refused. At 80 percent Z01 is saved, and
  // at 100 percent Z27 and Z10 are saved as well.
  const Case cases[] = {
      {100, "Z01", false, "Nie zaznaczono wypadku poza praca` lub 100% - zapis nie nasta`pi !"},
      {80, "Z01", true, nullptr},     // sickness benefit at 80%
      {100, "Z27", true, nullptr},    // accident at work
      {100, "Z10", true, nullptr},    // sick pay of the employer
  };
  inRegister([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(int(c.percent)));
      messages.clear();
      uint32_t recno = calculatedSickness(c.percent, c.kind);
      rt::Value result = edit(false, {K_CTRL_W});
      EXPECT_EQ(result.logicalOr(false), c.saved);
      area().goTo(recno);
      // A refused save leaves the stored status 4; an accepted one writes 94.
      EXPECT_EQ(field("status").num(), c.saved ? 94 : 4);
      if (c.message) {
        EXPECT_TRUE(said(c.message));
      }
    }
  });
}

// The day count of a benefit from the 1st to the 3rd: more than 3 days is refused with a message
// naming the period's length and keeps the clerk in the entry; 3 or fewer are saved. A record
// stored with more days than its period is not saved as it stands: the clerk is back in the form.
TEST_F(EditForm, ADayCountAboveItsPeriodIsRefusedWithThePeriodsLength) {
  struct Case {
    const char* typed;
    int saved;  // days saved; 0: refused
  } cases[] = {{"30", 0}, {"4", 0}, {"3", 3}, {"2", 2}};
  const std::string refusal = "Liczba dni nie mox`e przekraczac` dl`ugos`ci okresu od ";
  inRegister([&] {
    const int32_t first = rt::context().memvars.get("lum_data").date();
    const std::vector<int> payout = dateKeys(rt::Value::date(first + 9));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      messages.clear();
      // Kind, start, end (the entry is left once its date is typed), the days.
      std::vector<int> keys = join({text("CHOR_ZUS"), {K_ENTER, K_ENTER}, dateKeys(rt::Value::date(first + 2)),
                                    text(c.typed), {K_ENTER}});
      // A saved case goes on to the percentage, the payout date and Ctrl+W. A refused case stays
      // in the day count, so Esc and "N" are needed to leave the form.
      keys = c.saved ? join({keys, {K_ENTER}, text("80"), {K_ENTER}, payout, {K_CTRL_W}})
                     : join({keys, {K_ESC}, text("N")});
      EXPECT_EQ(edit(true, keys).logicalOr(false), c.saved != 0);
      // The expected refusal is built from both dates of the period and its length, for example
      // first, first+2 and "3 dni".
      EXPECT_EQ(said(refusal + rt::dtoc(first) + " do " + rt::dtoc(first + 2) + ": 3 dni."), c.saved == 0)
          << ::testing::PrintToString(messages);
      select("nieobec");
      area().goBottom();
      EXPECT_EQ(area().eof() ? 0 : int(field("l_dni").num()), c.saved);
      if (!area().eof()) {
        // A saved record is deleted so that the next case reads its own record at the bottom.
        area().lockCurrent();
        area().deleteRecord();
        area().unlockAll();
      }
    }

    messages.clear();
    const int counted = calls["AKT_DNI"];
    const uint32_t recno = calculatedSickness();  // five days
    area().goTo(recno);
    area().lockCurrent();
    // The stored five-day record is rewritten with 30 days, more than its period from first to
    // first+4 holds.
    rt::context().fields->writeAliasField("nieobec", "l_dni", num(30));
    call("DBCOMMIT");
    area().unlockAll();
    // The save is refused with the five-day length, and the clerk is put back in the form; Esc and
    // "N" then end it with false.
    EXPECT_FALSE(edit(false, join({{K_CTRL_W, K_ESC}, text("N")})).logicalOr(true));
    EXPECT_TRUE(said(refusal + rt::dtoc(first) + " do " + rt::dtoc(first + 4) + ": 5 dni."))
        << ::testing::PrintToString(messages);
    EXPECT_TRUE(asked("Czy zapisac` dane ?")) << "back in the form";
    // A refused save leaves AKT_DNI uncalled and the status unchanged.
    EXPECT_EQ(calls["AKT_DNI"], counted);
    area().goTo(recno);
    EXPECT_EQ(field("status").num(), 4);
  });
}

TEST_F(EditForm, NewRecordWithoutPayoutDateIsRefused) {
  inRegister([&] {
    // Ctrl+W right after the kind, with no payout date entered, is refused and nothing is
    // appended.
    rt::Value result = edit(true, join({text("CHOR_ZUS"), {K_ENTER, K_CTRL_W}}));
    EXPECT_TRUE(result.isLogical() && !result.logical());
    EXPECT_TRUE(said("Nie wprowadzono daty wypl`aty - zapis nie nasta`pi !"));
    select("nieobec");
    area().goTop();
    EXPECT_TRUE(area().eof());
  });
}

TEST_F(EditForm, CtrlF3MarksTheRecordForANewTransferEvenWhenTheFormIsAbandoned) {
  inRegister([&] {
    uint32_t recno = calculatedSickness();
    ASSERT_TRUE(area().lockCurrent());
    // The record is set up as already transferred, with place true and old values held, so the
    // effect of the Ctrl+F3 mark can be seen.
    rt::context().fields->writeAliasField("nieobec", "place", rt::Value::logical(true));
    rt::context().fields->writeAliasField("nieobec", "old_zas", txt("Z01"));
    rt::context().fields->writeAliasField("nieobec", "old_dni", num(5));
    rt::context().fields->writeAliasField("nieobec", "old_wart", num(250, 2));
    call("DBCOMMIT");
    area().unlockAll();

    // Ctrl+F3 answered "T" clears place and the old values. Esc and "N" then abandon the form, yet
    // the mark stays, because it is written apart from the form's save while the status keeps 4.
    edit(false, join({{kCtrlF3}, text("T"), {K_ESC}, text("N")}));
    EXPECT_TRUE(asked("Czy oznaczyc` zasil`ek do bezwarunkowego przepisania do PL`AC ?"));
    area().goTo(recno);
    EXPECT_FALSE(field("place").logical());
    EXPECT_EQ(field("old_zas").str(), "   ");
    EXPECT_EQ(field("old_dni").num(), 0);
    EXPECT_EQ(field("old_wart").num(), 0);
    EXPECT_EQ(field("status").num(), 4);
  });
}

TEST_F(EditForm, CtrlF3OnARecordHeldElsewhereSaysItWasNotMarked) {
  inRegister([&] {
    uint32_t recno = calculatedSickness();
    ASSERT_TRUE(area().lockCurrent());
    rt::context().fields->writeAliasField("nieobec", "place", rt::Value::logical(true));
    call("DBCOMMIT");
    area().unlockAll();
    // Another workstation holds the record.
    ASSERT_TRUE(call("_OPEN_LOCAL", {txt(dir), txt("NIEOBEC"), txt("other")}).logicalOr(false));
    call("DBGOTO", {num(recno)});
    ASSERT_TRUE(call("RLOCK").logicalOr(false));
    // The register's own area is made current again so the form edits it and not the foreign one.
    select("nieobec");
    area().goTo(recno);

    edit(false, join({{kCtrlF3}, text("T"), {K_ESC}, text("N")}));
    EXPECT_TRUE(said("Zapis jest ux`ywany na innym stanowisku - oznaczenie nie nasta`pi !"));
    call("DBSELECTAREA", {txt("other")});
    call("DBCLOSEAREA");
    select("nieobec");
    area().goTo(recno);
    // The mark was refused, so place keeps the true value written before.
    EXPECT_TRUE(field("place").logical());
  });
}

TEST_F(EditForm, PayoutDateOfANewRecordIsProposedFromTheNearestHintDate) {
  inRegister([&] {
    const rt::Value first = rt::context().memvars.get("lum_data");
    int y, m, d;
    rt::splitDate(first.date(), y, m, d);
    calculatedSickness();  // its payout date is the 10th
    rt::Memvars& v = rt::context().memvars;
    // Two hint dates are set in memvars: the 8th and the 25th of the month of lum_data.
    v.assign("zusx_daty", num(2));
    v.assign("zusx_d1", day(y, m, 8));
    v.assign("zusx_d2", day(y, m, 25));
    std::string proposed;
    // The proposed payout date is read from _dat_wyp when the end date is checked, before the
    // payout field is reached.
    onCall["OK_DO"] = [&] { proposed = rt::dtoc(rt::context().memvars.get("_dat_wyp").date()); };
    edit(true, join({text("CHOR_ZUS"), {K_ENTER, K_ENTER, K_ENTER, K_ESC}, text("N")}));
    // With a stored payout on the 10th and hints on the 8th and 25th, the 8th is proposed.
    EXPECT_EQ(proposed, rt::dtoc(rt::makeDate(y, m, 8)));
  });
}

}  // namespace
}  // namespace form_test

namespace form_test {
namespace {

using namespace rt::term;

// Fixture whose helper adds one-day benefits of a given kind for the kind-specific rules of the
// form.
class EditFormKinds : public BenefitForm {
 protected:
  uint32_t benefit(const char* kind, Fields more = {}) {
    rt::Value first = rt::context().memvars.get("lum_data");
    Fields fields{{"zasilek", txt(kind)},   {"od", first},
                  {"do", first},            {"l_dni", num(1)},
                  {"procent", num(80)},     {"dat_wyp", rt::Value::date(first.date() + 9)},
                  {"data_prawa", first},    {"status", num(4)}};
    // Extra fields are listed after the defaults. The out-of-range percentage test passes procent
    // again and relies on the later value being the one stored.
    fields.insert(fields.end(), more.begin(), more.end());
    return addBenefit(fields);
  }
};

TEST_F(EditFormKinds, AverageBasisKindAsksOnlyForItsMonths) {
  std::string formScreen;
  // OK_MIES runs when the months question is shown, so the screen taken there shows which fields
  // this kind offers.
  onCall["OK_MIES"] = [&] { formScreen = h.textUtf8(); };
  inRegister([&] {
    const rt::Value payout = rt::Value::date(rt::context().memvars.get("lum_data").date() + 9);
    // Kind, first and last day; the day count is not entered; payout date; months; save.
    std::vector<int> keys = join({text("SR_WYCH"), {K_ENTER, K_ENTER, K_ENTER},
                                  dateKeys(payout), {K_ENTER, K_ENTER, K_CTRL_W}});
    EXPECT_TRUE(edit(true, keys).logicalOr(false));
    select("nieobec");
    area().goTop();
    ASSERT_FALSE(area().eof());
    // The kind typed as SR_WYCH is stored under the code Z05.
    EXPECT_EQ(field("zasilek").str(), "Z05");
    EXPECT_TRUE(field("o_zlicz").logical());  // its days are never counted
  });
  EXPECT_EQ(calls["OK_MIES"], 2);  // shown once, then checked
  EXPECT_NE(formScreen.find("Czy wskazać miesiące do podst.?"), std::string::npos) << formScreen;
  for (const char* absent : {"Procent:", "Czy uwzględniać", "Kod liter.:", "Czy korekta?",
                             "Stawka dzienna:"})
    EXPECT_EQ(formScreen.find(absent), std::string::npos) << absent;
}

// Each accident kind is stored with przy_pracy false, and saving it from the form writes true.
TEST_F(EditFormKinds, AccidentKindsAlwaysStartWithTheAccidentAnswered) {
  inRegister([&] {
    for (const char* kind : {"Z27", "Z28", "Z20"}) {
      uint32_t recno = benefit(kind, {{"przy_pracy", rt::Value::logical(false)}});
      EXPECT_TRUE(edit(false, {K_CTRL_W}).logicalOr(false)) << kind;
      area().goTo(recno);
      EXPECT_TRUE(field("przy_pracy").logical()) << kind;
    }
  });
}

TEST_F(EditFormKinds, BasisFieldsOfAnAmountRateAndOfADetachedBasis) {
  inRegister([&] {
    const Fields basis{{"nieobec", txt("PBZ")},     {"suma", num(3000, 2)},
                       {"fakt_mies", txt(" 1 2")},  {"druk_podst", num(100, 2)},
                       {"zapis_pod", txt("saved basis")}};
    Fields amount = basis;
    amount.push_back({"czy_kwot", rt::Value::logical(true)});
    // With an amount rate (czy_kwot) the save keeps nieobec and druk_podst but clears suma,
    // fakt_mies and zapis_pod.
    uint32_t byAmount = benefit("Z01", amount);
    EXPECT_TRUE(edit(false, {K_CTRL_W}).logicalOr(false));
    area().goTo(byAmount);
    EXPECT_EQ(field("nieobec").str(), "PBZ");
    EXPECT_EQ(field("suma").num(), 0);
    EXPECT_EQ(field("fakt_mies").str().find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(field("druk_podst").num(), 100);
    EXPECT_EQ(field("zapis_pod").str(), "");

    uint32_t detached = benefit("Z01", amount);
    // The -6 hot key answered "T" detaches the basis, so nieobec, suma and druk_podst come back
    // empty.
    EXPECT_TRUE(edit(false, join({{-6}, text("T"), {K_CTRL_W}})).logicalOr(false));
    area().goTo(detached);
    EXPECT_EQ(field("nieobec").str().find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(field("suma").num(), 0);
    EXPECT_EQ(field("druk_podst").num(), 0);

    // Without the amount rate the basis fields are saved as they were stored.
    uint32_t kept = benefit("Z01", basis);
    EXPECT_TRUE(edit(false, {K_CTRL_W}).logicalOr(false));
    area().goTo(kept);
    EXPECT_EQ(field("suma").num(), 3000);
    EXPECT_EQ(field("fakt_mies").str().substr(0, 4), " 1 2");
    EXPECT_EQ(field("zapis_pod").str(), "saved basis");
  });
}

TEST_F(EditFormKinds, EscWithAPercentageOutOfRangeSetsItToZeroBeforeTheQuestion) {
  inRegister([&] {
    // A stored percentage of 120 is outside the accepted range; on Esc the form reports it and
    // sets it to 0 before asking whether to save, and "T" then stores the 0.
    uint32_t recno = benefit("Z01", {{"procent", num(120)}});
    EXPECT_TRUE(edit(false, join({{K_ESC}, text("T")})).logicalOr(false));
    EXPECT_TRUE(said("Niepoprawna wartos`c` w polu Procent!"));
    area().goTo(recno);
    EXPECT_EQ(field("procent").num(), 0);
  });
}

}  // namespace
}  // namespace form_test
