// The edit form with the register's own entry rules, driven through the headless screen: the
// warnings and refusals a clerk meets while typing a benefit (limits, the year's end, reduction
// days, the months of the basis) and the messages that must not take a key typed for the next field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "suite/screen/messages.h"
#include "tests/zus/register/form_fixture.h"

namespace form_test {
namespace {

using namespace rt::term;

class FormWarnings : public BenefitForm {
 protected:
  void SetUp() override {
    BenefitForm::SetUp();
    zus::registerRegisterFunctions();
    zus::registerBenefitFormFunctions();
  }

  static int32_t firstDay() { return rt::context().memvars.get("lum_data").date(); }
  static rt::Value dayAfterFirst(int n) { return rt::Value::date(firstDay() + n); }

  // A stored sickness benefit of 8 days from the first day of the month at 80%, with `more`.
  uint32_t eightDaysOfSickness(Fields more = {}) {
    Fields all{{"zasilek", txt("Z01")},        {"od", dayAfterFirst(0)},
               {"do", dayAfterFirst(7)},       {"l_dni", num(8)},
               {"procent", num(80)},           {"data_prawa", dayAfterFirst(0)},
               {"dat_wyp", dayAfterFirst(12)}, {"przy_pracy", rt::Value::logical(false)}};
    all.insert(all.end(), more.begin(), more.end());
    return addBenefit(all);
  }

  // The screen as text, for a failure's report.
  std::string screen() const {
    std::string all;
    for (const std::string& l : h.lines()) all += l + "\n";
    return all;
  }
};

// Each limit names the first day over it: the day after the limit's last day, or the record's
// first day when the days counted before it used the limit up.
TEST_F(FormWarnings, TheLimitMessagesNameTheFirstDayOverTheLimit) {
  struct Case {
    const char* what;
    const char* kind;
    int days;         // the record runs from the first day of the month for that many days
    int careUsed;     // dni_op before the record
    int familyUsed;   // dni_rdz before the record
    bool family;      // care of a family member other than a child: "N" typed at the child question
    const char* limit;
    int overFrom;     // the day named, counted from the record's first day
  } cases[] = {
      {"family care 16 days, none before", "OPIEKA", 16, 0, 0, true, "opieki nad innym czl`onkiem nix` dziecko (14)", 14},
      {"family care 6 days, 10 before", "OPIEKA", 6, 0, 10, true, "opieki nad innym czl`onkiem nix` dziecko (14)", 4},
      {"family care 5 days, 20 before", "OPIEKA", 5, 0, 20, true, "opieki nad innym czl`onkiem nix` dziecko (14)", 0},
      {"care 10 days, 55 before", "OPIEKA", 10, 55, 0, false, "opieki (60)", 5},
      {"care 3 days, 60 before", "OPIEKA", 3, 60, 0, false, "opieki (60)", 0},
      {"paternity 20 days", "OJCOWSKI", 20, 0, 0, false, "ojcowskiego ( 14 dni)", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    inRegister([&] {
      setMain("dni_op", num(c.careUsed));
      setMain("dni_rdz", num(c.familyUsed));
      std::vector<int> keys = join({text(c.kind), {K_ENTER}, {K_ENTER}, dateKeys(dayAfterFirst(c.days - 1))});
      if (c.family) {
        // Days, right and percentage as proposed, the payout typed; the count flag, sick-note
        // dates and reduction, months, code and note numbers as proposed; "N" at the child question.
        keys = join({keys, {K_ENTER, K_ENTER, K_ENTER}, dateKeys(dayAfterFirst(c.days + 5)),
                     std::vector<int>(8, K_ENTER), text("N"), {K_ENTER}});
      }
      keys = join({keys, {K_ESC}, text("N")});
      edit(true, keys);
      const std::string over = "Przekroczenie przypada na dzien`: " + rt::dtoc(firstDay() + c.overFrom) + "r.";
      EXPECT_TRUE(company_test::anyContains(messages, std::string("Pro`ba przekroczenia limitu dni ") + c.limit))
          << ::testing::PrintToString(messages) << screen();
      EXPECT_TRUE(company_test::anyContains(messages, over)) << ::testing::PrintToString(messages);
    });
  }
}

// A yes/no entry refuses any key but T and N with the reason; the answer typed after it is taken.
TEST_F(FormWarnings, AYesNoEntryRefusingAKeySaysWhatItTakes) {
  inRegister([&] {
    // Care for five days: dates, days, right and percentage as proposed, the payout typed, the
    // entries up to the child question as proposed; "6" there (the full entry tries to move on),
    // then "T".
    std::vector<int> keys = join({text("OPIEKA"), {K_ENTER}, {K_ENTER}, dateKeys(dayAfterFirst(4)),
                                  {K_ENTER, K_ENTER, K_ENTER}, dateKeys(dayAfterFirst(9)),
                                  std::vector<int>(8, K_ENTER), text("6")});
    keys = join({keys, text("T"), {K_ENTER, K_ESC}, text("N")});
    std::string answer;  // the child question's answer when the form is left
    rt::NativeFunction question = *rt::functions().find("DECYZJA");
    replace("DECYZJA", [&answer, question](rt::Args& a) {
      answer = rt::context().memvars.get("_pom_dz").strOr("");
      return question(a);
    });
    edit(true, keys);
    ASSERT_EQ(std::count(messages.begin(), messages.end(), "Wpisz T lub N"), 1) << ::testing::PrintToString(messages);
    EXPECT_EQ(answer, "T");
  });
}

// Reduction days of a late sick note run from the 8th day to the note's delivery, all of them paid:
// days above the paid days (after the alcohol rule's 5 unpaid days and an unpaid first day) are
// refused at the entry when the deductions are known there, and by the save in any case.
TEST_F(FormWarnings, ReductionDaysAboveThePaidDaysAreRefused) {
  struct Case {
    const char* what;
    bool alcohol, firstDayUnpaid;
    const char* typed;  // reduction days
    int paid;           // paid days of the 8-day benefit
    bool saved;
  } cases[] = {
      {"none", false, false, "0", 8, true},
      {"at the paid days", false, false, "8", 8, true},
      {"above the paid days", false, false, "9", 8, false},
      {"91 of 8", false, false, "91", 8, false},
      {"alcohol, at the paid days", true, false, "3", 3, true},
      {"alcohol, above the paid days", true, false, "4", 3, false},
      {"alcohol and the first day, at the paid days", true, true, "2", 2, true},
      {"alcohol and the first day, above the paid days", true, true, "3", 2, false},
      {"the first day, above the paid days", false, true, "8", 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    inRegister([&] {
      const uint32_t recno = eightDaysOfSickness({{"czy_alk", rt::Value::logical(c.alcohol)},
                                                  {"czy_nie_pl", rt::Value::logical(c.firstDayUnpaid)}});
      // Dates, days, right, percentage, payout, count flag and the sick-note dates as they are;
      // the reduction typed, then the save.
      std::vector<int> keys = join({std::vector<int>(9, K_ENTER), text(c.typed), {K_ENTER, K_CTRL_W}});
      if (!c.saved) keys = join({keys, {K_ESC}, text("N")});
      edit(false, keys);
      area().goTo(recno);
      const std::string refusal = std::string("Dni obnix`ki (") + c.typed + ") nie moga` przekraczac` dni pl`atnych zasil`ku: " +
                                  std::to_string(c.paid) + ".";
      EXPECT_EQ(company_test::anyContains(messages, refusal), !c.saved) << ::testing::PrintToString(messages);
      EXPECT_EQ(field("dni_obniz").numOr(-1), c.saved ? std::atoi(c.typed) : 0) << ::testing::PrintToString(messages);
    });
  }
}

// "T" typed at the months question moves on without the month editor (it opens on Enter): a save
// with no month chosen is refused with the way to choose them; "N" saves.
TEST_F(FormWarnings, MonthsToChooseWithNoneChosenAreNotSaved) {
  for (const char* answer : {"T", "N"}) {
    SCOPED_TRACE(answer);
    messages.clear();
    inRegister([&] {
      const uint32_t recno = eightDaysOfSickness();
      const bool refused = std::string(answer) == "T";
      // Dates, days, right, percentage, payout, count flag, sick-note dates and reduction as they
      // are; the answer typed (the full entry moves on), then the save.
      std::vector<int> keys = join({std::vector<int>(10, K_ENTER), text(answer), {K_CTRL_W}});
      if (refused) keys = join({keys, {K_ESC}, text("N")});
      const rt::Value saved = edit(false, keys);
      EXPECT_EQ(saved.logicalOr(false), !refused);
      EXPECT_EQ(company_test::anyContains(messages, "Nie wskazano miesie`cy do podstawy - zapis nie nasta`pi !"), refused)
          << ::testing::PrintToString(messages);
      EXPECT_EQ(company_test::anyContains(messages, "wpisz T i nacis`nij Enter"), refused);
      area().goTo(recno);
      EXPECT_EQ(field("te_mies").strOr("").find_first_not_of(' '), std::string::npos);
    });
  }
}

// A sickness record running into the next year is accepted with a warning naming the days that
// fall there; one within its year gets none.
TEST_F(FormWarnings, ASicknessRecordIntoTheNextYearIsToldHowManyDaysFallThere) {
  struct Case {
    const char* what;
    const char* kind;
    int32_t from, to;
    const char* told;  // nullptr: no warning
  } cases[] = {
      {"sick pay 21.12-10.01", "WYN_CHOR", rt::makeDate(2026, 12, 21), rt::makeDate(2027, 1, 10),
       "Zasil`ek przechodzi na naste`pny rok: 10 dni od 01.01.2027 przypada na rok 2027."},
      {"sickness benefit 30.12-01.01", "CHOR_ZUS", rt::makeDate(2026, 12, 30), rt::makeDate(2027, 1, 1),
       "Zasil`ek przechodzi na naste`pny rok: 1 dzien` od 01.01.2027 przypada na rok 2027."},
      {"sick pay 10.12-31.12", "WYN_CHOR", rt::makeDate(2026, 12, 10), rt::makeDate(2026, 12, 31), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    inRegister([&] {
      std::vector<int> keys = join({text(c.kind), {K_ENTER}, dateKeys(rt::Value::date(c.from)),
                                    dateKeys(rt::Value::date(c.to)), {K_ESC}, text("N")});
      edit(true, keys);
      if (c.told) {
        EXPECT_TRUE(company_test::anyContains(messages, c.told)) << ::testing::PrintToString(messages);
        EXPECT_TRUE(company_test::anyContains(messages, "Rozbij zasil`ek na dwie pozycje: do 31.12.2026 i od 01.01.2027."));
      } else {
        EXPECT_FALSE(company_test::anyContains(messages, "naste`pny rok")) << ::testing::PrintToString(messages);
      }
    });
  }
}

// The maternity split message: told when the end date is the user's own, never while it still
// holds the date the form filled in, and answered by a key typed after it appeared; the digits
// typed ahead for the end date land there whole.
TEST_F(FormWarnings, TheMaternitySplitMessageTakesNoKeyTypedForTheEndDate) {
  // Messages as the program shows them: a window waiting for a key.
  replace("KOM3", [this](rt::Args& a) {
    messages.push_back(company_test::messageText(a[0]));
    suite::showMessage(suite::messageLines(a[0]), int(a[3].intOr(0)), 0, 0);
    return rt::Value();
  });
  const rt::Value from = rt::Value::date(rt::makeDate(2026, 11, 15)), to = rt::Value::date(rt::makeDate(2026, 12, 15));
  const std::string split = "Rozbij zasil`ek macierzyn`ski na poszczego`lne miesia`ce!";
  // The end date as it stood when the record was saved; replaced once, for both rounds, so that
  // no replacement outlives what it writes to.
  int32_t endWhenLeft = 0;
  const rt::NativeFunction question = *rt::functions().find("DECYZJA");
  replace("DECYZJA", [&endWhenLeft, question](rt::Args& a) {
    if (a[1].strOr("") == "Czy zapisac` dane ?") endWhenLeft = rt::context().memvars.get("_do").date();
    return question(a);
  });
  for (bool isNew : {true, false}) {
    SCOPED_TRACE(isNew ? "new record" : "edited record");
    messages.clear();
    endWhenLeft = 0;
    inRegister([&] {
      std::vector<int> keys;
      if (isNew) {
        keys = join({text("MACIERZ"), {K_ENTER}, dateKeys(from), dateKeys(to)});
      } else {
        addBenefit({{"zasilek", txt("Z04")}, {"od", dayAfterFirst(0)}, {"do", dayAfterFirst(20)}, {"l_dni", num(21)},
                    {"procent", num(100)}, {"data_prawa", dayAfterFirst(0)}, {"dat_wyp", dayAfterFirst(25)}});
        keys = join({dateKeys(from), dateKeys(to)});  // typed ahead of the message at the start date
      }
      h.keys(keys);
      // Each message is answered a moment after it shows: the split at the start date (an edited
      // record's end date is its own), the split at the end date, the arrears question.
      for (int i = 0; i < (isNew ? 1 : 2); ++i) {
        h.pause(0.5);
        h.keys({K_ENTER});
      }
      h.pause(0.5);
      h.keys({'N'});
      h.pause(0.5);
      h.keys({K_ESC});
      h.pause(0.5);
      h.keys({'N'});
      edit(!isNew ? false : true, {});
      EXPECT_EQ(std::count(messages.begin(), messages.end(), split), isNew ? 1 : 2) << ::testing::PrintToString(messages);
      EXPECT_FALSE(company_test::anyContains(messages, "Bl`e`dna data")) << ::testing::PrintToString(messages);
      EXPECT_EQ(endWhenLeft, to.date()) << rt::dtoc(endWhenLeft);
    });
  }
}

}  // namespace
}  // namespace form_test
