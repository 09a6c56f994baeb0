// The arrears split kept in a benefit record's `old_nr`.
#include "zus/transfer/payroll_marks.h"

#include <cctype>
#include <cmath>
#include <string>

#include "zus/calc/run_tables.h"

namespace zus {
namespace {

// Base-36 digits: a two-digit day count runs from 0 to 36*36-1 = 1295.
constexpr const char* kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kBase = 36;
constexpr int kItemWidth = 4;

// Case-insensitive value of one base-36 digit, or -1 when the character is none.
int digitValue(char c) {
  c = char(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < kBase; ++i)
    if (kDigits[i] == c) return i;
  return -1;
}

}  // namespace

// Unknown arrears give "", no item or zero days give "-", anything that cannot take the fixed form
// gives "". Example: item "AB", 40 days gives "AB  " + '1' + '4' = "AB  14".
std::string arrearsMark(const ArrearsSent& sent) {
  if (!sent.known) return "";
  int days = int(sent.days);
  if (sent.item.empty() || days == 0) return "-";
  // Fractional days, more than two digits or an item wider than four characters cannot be written.
  if (days < 0 || days >= kBase * kBase || double(days) != sent.days || int(sent.item.size()) > kItemWidth) return "";
  std::string item = sent.item + std::string(size_t(kItemWidth) - sent.item.size(), ' ');
  return item + kDigits[days / kBase] + kDigits[days % kBase];
}

// Reverses arrearsMark: blanks alone are unknown, "-" is known with nothing; characters past the
// two digits are ignored. Example: "AB  14" gives item "AB" and 1*36+4 = 40 days.
ArrearsSent arrearsFromMark(const std::string& mark) {
  size_t end = mark.find_last_not_of(' ');
  if (end == std::string::npos) return {false, "", 0};
  if (mark.substr(0, end + 1) == "-") return {true, "", 0};
  if (mark.size() < size_t(kItemWidth) + 2) return {false, "", 0};
  int high = digitValue(mark[kItemWidth]), low = digitValue(mark[kItemWidth + 1]);
  if (high < 0 || low < 0) return {false, "", 0};
  std::string item = mark.substr(0, kItemWidth);
  item.erase(item.find_last_not_of(' ') + 1);
  return {true, item, double(high * kBase + low)};
}

namespace {

// A field the table lacks yields an empty value, so the caller's default applies.
rt::Value field(rt::db::WorkArea& nieobec, const char* name) {
  const int i = nieobec.fieldIndex(name);
  return i < 0 ? rt::Value() : nieobec.get(size_t(i));
}

std::string trimmedRight(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

bool holdsTransferMarks(rt::db::WorkArea& nieobec, bool place, const std::string& kind, double amount, double days,
                        const std::string& arrearsMark) {
  // Each default differs from the wanted value (!place, amount+1, days+1), so a missing field
  // never counts as holding the mark; amounts are compared in whole cents.
  return field(nieobec, "place").logicalOr(!place) == place &&
         trimmedRight(field(nieobec, "old_zas").strOr("")) == trimmedRight(kind) &&
         std::llround(field(nieobec, "old_wart").numOr(amount + 1) * 100) == std::llround(amount * 100) &&
         field(nieobec, "old_dni").numOr(days + 1) == days &&
         trimmedRight(field(nieobec, "old_nr").strOr("")) == trimmedRight(arrearsMark);
}

}  // namespace

void putTransferMarks(rt::db::WorkArea& nieobec, bool place, const std::string& kind, double amount, double days,
                      const std::string& arrearsMark) {
  // Marks the record holds already are not put again: its commit would write and sync the same
  // bytes once more (after a benefit's last payroll call, the marks of the booking are those the
  // call's own step wrote).
  if (holdsTransferMarks(nieobec, place, kind, amount, days, arrearsMark)) return;
  calcrun::putField(nieobec, "place", rt::Value::logical(place));
  calcrun::putField(nieobec, "old_zas", rt::Value::text(kind));
  // Kept at two decimals, the precision holdsTransferMarks compares.
  calcrun::putField(nieobec, "old_wart", rt::Value::number(amount, 2));
  calcrun::putField(nieobec, "old_dni", rt::Value::number(days));
  calcrun::putField(nieobec, "old_nr", rt::Value::text(arrearsMark));
}

}  // namespace zus
