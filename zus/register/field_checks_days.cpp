// The checks of the edit form's day count against its period and of the reduction days against
// the paid days, and what a save cannot take (those two and months to choose with none chosen).
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/std_dates.h"
#include "zus/register/field_checks.h"
#include "zus/register/form_support.h"
#include "zus/register/paid_days.h"

namespace zus {

using namespace form;

std::optional<std::string> daysAbovePeriod() {
  const int32_t from = date("_od"), to = date("_do");
  if (from == 0 || to < from) return std::nullopt;  // the end date's check refuses such a period
  const int length = to - from + 1;
  if (number("_l_dni") <= length) return std::nullopt;
  return "Liczba dni nie mox`e przekraczac` dl`ugos`ci okresu od " + rt::dtoc(from) + " do " + rt::dtoc(to) +
         ": " + std::to_string(length) + (length == 1 ? " dzien`." : " dni.");
}

bool daysWithinPeriod() {
  const std::optional<std::string> above = daysAbovePeriod();
  if (above) message(*above, 3);
  return !above;
}

std::optional<std::string> reductionAbovePaidDays() {
  const int reduction = int(number("_dni_obniz"));
  // The reduction applies from the date of the alcohol rule on: before it the days reduce nothing.
  if (reduction <= 0 || date("_data_prawa") < alcoholRuleDate()) return std::nullopt;
  const int paid =
      paidDays(int(number("_l_dni")), text("_czy_alk") == "T", text("_czy_nie_pl") == "T", date("_data_prawa"));
  if (reduction <= paid) return std::nullopt;
  return "Dni obnix`ki (" + std::to_string(reduction) + ") nie moga` przekraczac` dni pl`atnych zasil`ku: " +
         std::to_string(paid) + ".";
}

bool reductionWithinPaidDays() {
  const std::optional<std::string> above = reductionAbovePaidDays();
  if (above) message(*above, 3);
  return !above;
}

std::optional<std::vector<std::string>> monthsNotChosen() {
  if (text("_czy_wsk") != "T") return std::nullopt;
  const std::string months = text("_ten_tekst");
  if (months.find_first_not_of(' ') != std::string::npos) return std::nullopt;
  return std::vector<std::string>{
      "Nie wskazano miesie`cy do podstawy - zapis nie nasta`pi !",
      "W polu \"Czy wskazac` miesia`ce do podst.?\" wpisz T i nacis`nij Enter,",
      "aby wybrac` miesia`ce, albo wpisz N dla miesie`cy z parametro`w."};
}

std::optional<std::vector<std::string>> entriesToCorrect() {
  if (std::optional<std::string> above = daysAbovePeriod()) return std::vector<std::string>{*above};
  if (std::optional<std::string> above = reductionAbovePaidDays()) return std::vector<std::string>{*above};
  return monthsNotChosen();
}

}  // namespace zus
