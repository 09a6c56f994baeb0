// The paid days of a benefit: its days less the unpaid days of a sickness caused by alcohol abuse
// and the unpaid first day. The register bounds the late-sick-note reduction by them; the
// calculation pays them.
#pragma once

#include <cstdint>

namespace zus {

// 1 September 1999: from then on an alcohol-related sickness has 5 unpaid days (3 before) and a
// late sick note reduces the benefit.
int32_t alcoholRuleDate();

// `DNI_X`: paid days of a sickness caused by alcohol abuse (the first 3 days unpaid for a right
// before 1 September 1999, 5 from then on); 0 when `apply` is false.
int daysAfterAlcohol(int days, bool apply, int32_t rightFrom);
// `DNI_NIE_PL`: paid days when the first day is unpaid.
int daysAfterUnpaidFirst(int days);

// The days paid of `days`: the alcohol rule first, then the unpaid first day, as the value takes them.
int paidDays(int days, bool alcohol, bool firstDayUnpaid, int32_t rightFrom);

}  // namespace zus
