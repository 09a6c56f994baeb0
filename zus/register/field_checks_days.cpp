// The check of the edit form's day count against its period.
#include <optional>
#include <string>

#include "runtime/core/std_dates.h"
#include "zus/register/field_checks.h"
#include "zus/register/form_support.h"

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

}  // namespace zus
