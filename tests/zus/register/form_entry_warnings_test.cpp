// The edit form with the register's own entry rules, driven through the headless screen: the
// warnings and refusals a clerk meets while typing a benefit (limits, the year's end, reduction
// days, the months of the basis) and the messages that must not take a key typed for the next field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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
      const uint32_t recno = addBenefit({{"zasilek", txt("Z01")},
                                         {"od", dayAfterFirst(0)},
                                         {"do", dayAfterFirst(7)},
                                         {"l_dni", num(8)},
                                         {"procent", num(80)},
                                         {"data_prawa", dayAfterFirst(0)},
                                         {"dat_wyp", dayAfterFirst(12)},
                                         {"przy_pracy", rt::Value::logical(false)},
                                         {"czy_alk", rt::Value::logical(c.alcohol)},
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

}  // namespace
}  // namespace form_test
