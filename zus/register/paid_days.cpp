// The paid days of a benefit (see paid_days.h).
#include "zus/register/paid_days.h"

#include "runtime/core/std_dates.h"

namespace zus {

// The date is built anew on each call from its parts; daysAfterAlcohol compares a right's start
// with it to choose 3 or 5 unpaid days.
int32_t alcoholRuleDate() { return rt::makeDate(1999, 9, 1); }

int daysAfterAlcohol(int days, bool apply, int32_t rightFrom) {
  if (!apply) return 0;
  // Worked example: 7 days with a right from 2000 give 5 unpaid days, so 2 are paid; 5 days or
  // fewer give 0, never a negative count.
  int unpaid = rightFrom < alcoholRuleDate() ? 3 : 5;
  return days > unpaid ? days - unpaid : 0;
}

int daysAfterUnpaidFirst(int days) { return days > 1 ? days - 1 : 0; }

int paidDays(int days, bool alcohol, bool firstDayUnpaid, int32_t rightFrom) {
  // Order matters: the unpaid first day is taken from what the alcohol rule left, so 7 days under
  // both rules from 2000 give 7 → 2 → 1.
  if (alcohol) days = daysAfterAlcohol(days, true, rightFrom);
  if (firstDayUnpaid) days = daysAfterUnpaidFirst(days);
  return days;
}

}  // namespace zus
