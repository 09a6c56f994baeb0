// Sick-pay day counting and the care-day limit.
#include "zus/register/counters_count.h"

#include <algorithm>
#include <vector>

#include "zus/register/benefit_record.h"
#include "zus/register/rules_dates.h"
#include "zus/shell/kind_predicates.h"

namespace zus {

using namespace reg;

namespace {

// Accident kinds (link slots 27, 28 and 20): their days never count towards the limit.
bool accidentKind(const std::string& kind) {
  // Compares the kind with elements 27, 28 and 20 of `zas_zus`. A match keeps the days out of
  // ZLICZ_CHOR's count, both a stored record's and the form's, and it also rules out the fourth
  // warning row.
  for (int slot : {27, 28, 20})
    if (kind == elementText("zas_zus", slot)) return true;
  return false;
}

// True for a kind of the CH_ZUS family or one equal to element 7 of `zas_zus`. warnAboutLimit uses
// it for its second and fourth rows.
bool insuranceSickness(const std::string& kind) {
  return kindIs(KindFamily::CH_ZUS, kind) || kind == elementText("zas_zus", 7);
}

std::string dtoc(int32_t day) { return call("DTOC", {rt::Value::date(day)}).strOr(""); }

// Writes the whole part of n right-aligned in two characters: 33 gives "33" and 5 gives " 5". The
// int cast drops any fraction.
std::string two(double n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", int(n));
  return buf;
}

// Hands all the lines to KOM3 as one array, with the given kind as its fourth argument.
void message(const std::vector<std::string>& lines, int kind) {
  rt::Value a = rt::Value::newArray(0);
  for (const std::string& l : lines) a.arr().push_back(txt(l));
  call("KOM3", {a, num(0), num(0), num(kind)});
}

// The warning rows for a new entry: the first whose kind and condition hold is shown.
void warnAboutLimit(int n, int p, int32_t to) {
  const std::string kind = textVar("_zasilek");
  // The age-50 limit applies only to a right from 1 February 2009 on; before that date every
  // employee gets `zusx_chzk`.
  const bool late = dateVar("_data_prawa") >= dateOf(2009, 2, 1);
  const double limit = late && fiftyOrOver() ? numVar("zusx_chz50") : numVar("zusx_chzk");
  const std::string nn = two(limit);
  // The day on which the limit falls: the form's end date, moved back by the days counted and
  // forward by the limit. With `to` = T, n = 40 and limit 33, the result is T - 7.
  const std::string day = dtoc(to - n + int32_t(limit));
  const bool employerPay = kindIs(KindFamily::CH_ZK, kind);
  const bool insurance = insuranceSickness(kind);
  // n includes the new entry's days and p does not. The employer-pay rows need n strictly above
  // the limit, while the insurance row needs only n at it. With limit 33, p 30 and n 33, the
  // employer-pay row stays silent but the insurance row fires.
  if (employerPay && n > limit && p < limit)
    message({"Liczba dni wynagrodzenia za chorobe` przekroczyl`a " + nn + " !",
             nn + " dzien przypada " + day + "r."},
            8);
  else if (insurance && n >= limit && p < limit)
    message({"Ostatni dzien` wynagrodzenia za chorobe` przypada na " + day + "r.",
             "Wpisz wynagrodzenie za chorobe` do tego dnia."},
            8);
  else if (employerPay && n > limit && p >= limit)
    message({"Liczba dni wynagrodzenia za chorobe` przekroczyl`a " + nn + " !",
             "Wprowadz` zasil`ek w cal`os`ci jako \"chorobowy ZUS\" !"},
            8);
  else if (insurance && !accidentKind(kind) && n < limit)
    message({"Liczba dni wynagrodzenia za chorobe` nie przekroczyl`a " + nn + " !",
             "Wprowadz` w cal`os`ci \"wynagrodzenie za chorobe`\" !"},
            8);
}

}  // namespace

// Works from years alone: the right's year minus one minus the birth year. Born 1960 with a right
// in 2011 gives 2011 - 1 - 1960 = 50, so true in any month. No birth date gives false.
bool fiftyOrOver() {
  int32_t born = dateVar("_data_ur");
  if (born == 0) return false;
  return yearOf(dateVar("_data_prawa")) - 1 - yearOf(born) >= 50;
}

// Returns the employee's `data_zus` when MAIN has it as a date field, even if it is empty (0).
// Otherwise it falls back to `lum_data`.
int32_t WEZ_DATE() {
  if (fieldType("main", "data_zus") == "D") return fieldDate("main", "data_zus");
  return dateVar("lum_data");
}

int ZLICZ_CHOR(const std::string& employee, bool czyNew, std::optional<int32_t> od,
               std::optional<int32_t> to) {
  // An empty date of the form counts as no date: nothing typed yet.
  const int32_t formFrom = od.value_or(0), formTo = to.value_or(0);
  const bool haveFrom = formFrom != 0, haveTo = formTo != 0;
  KeepArea keepArea;
  const int32_t start = WEZ_DATE();
  const std::string formKind = textVar("_zasilek");
  int formDays = 0;
  // The form's days count only when both dates are filled in, `_czy_zlicz` is "T" and the right
  // dates from 1 March 1995 on. For example, the 3rd to the 7th gives 5.
  if (haveFrom && haveTo && textVar("_czy_zlicz") == "T" &&
      dateVar("_data_prawa") >= dateOf(1995, 3, 1))
    formDays = formTo - formFrom + 1;

  double count = fieldType("main", "dni_poza") == "N" ? fieldNum("main", "dni_poza") : 0;
  {
    selectAlias("nieobec");
    KeepOrderAndRecord keep;
    // The browse's scope (years of the payout order) says nothing about the end-date order.
    ScopesAside wholeRegister;
    // The edited record's number is taken from the keeper before the order changes, so the loop
    // can recognise that record.
    const int64_t edited = keep.record().intOr(0);
    call("ORDSETFOCUS", {num(kOrderEnd)});
    // A soft seek in end-date order lands on the employee's first record ending on or after the
    // start date.
    call("DBSEEK", {txt(employee + dtos(start)), yes(true)});
    for (; !call("EOF").logicalOr(true); call("DBSKIP", {num(1)})) {
      if (fieldText("nieobec", "nr_prac") != employee) break;
      const int32_t end = fieldDate("nieobec", "do");
      // Records run by end date, so the first one ending after the form's end date closes the
      // scan.
      if (haveTo && end > formTo) break;
      const std::string kind = fieldText("nieobec", "zasilek");
      if (!kindIs(KindFamily::CHOROBOWY, kind)) continue;
      const int32_t from = fieldDate("nieobec", "od");
      // Absences of March 1995 with a right from before the month: under the rules of then.
      if (yearOf(from) == 1995 && monthOf(fieldDate("nieobec", "data_prawa")) < monthOf(end) &&
          monthOf(end) == 3)
        continue;
      // For an edited record, its stored days give way to the form's days, and the form's
      // `_czy_zlicz` decides instead of the stored `o_zlicz`.
      if (call("RECNO").intOr(0) == edited && !czyNew && haveFrom) {
        if (!accidentKind(formKind)) count += formDays;
      } else if (!fieldFlag("nieobec", "o_zlicz") && !accidentKind(kind)) {
        count += fieldNum("nieobec", "l_dni");
      }
    }
  }
  const int p = int(count);
  if (czyNew && !accidentKind(formKind)) count += formDays;
  const int n = int(count);
  if (haveFrom && haveTo && czyNew && textVar("_czy_korekt") == "N") warnAboutLimit(n, p, formTo);
  // The cap takes `zusx_chz50` whenever fiftyOrOver holds, with no February 2009 condition. For
  // example, with a limit of 33 a count of 40 returns 33.
  const double cap = fiftyOrOver() ? numVar("zusx_chz50") : numVar("zusx_chzk");
  return int(std::min<double>(n, cap));
}

// For an edited record, takes the record's stored days out of dn so the form's days replace them.
// A new record has nothing stored.
double SUMA_DN(double dn) {
  if (flagVar("czy_new")) return dn;
  return dn - fieldNum("nieobec", "l_dni");
}

// Refuses anything but "T" or "N". With "N" on kind slot 2, others = `dni_rdz` 10 less a stored 4
// = 6, so form days of 9 make 15 > 14 and a warning shows. The check still returns true.
bool OK_POM_DZ() {
  const std::string answer = textVar("_pom_dz");
  if (answer != "T" && answer != "N") return false;
  if (answer == "N" && textVar("_zasilek") == elementText("zas_zus", 2)) {
    const double others = SUMA_DN(fieldNum("main", "dni_rdz"));
    const double days = numVar("_l_dni");
    if (days + others > 14) {
      call("STATLINE", {num(7)});
      message({"Pro`ba przekroczenia limitu dni opieki nad innym czl`onkiem nix` dziecko (14)",
               "Przekroczenie przypada na dzien`: " +
                   dtoc(firstDayOverLimit(dateVar("_do"), int(days), int(others), 14)) + "r."},
              0);
      call("STATLINE", {num(-1)});
    }
  }
  return true;
}

// Counts to's month from January of from's year, less from's month, and compares the result with
// n. November to February of the next year gives m = 2 + 12 = 14, and 14 - 11 = 3.
bool MIES_KAL(int32_t from, int32_t to, int n) {
  int m = monthOf(to) + 12 * (yearOf(to) - yearOf(from));
  // A `to` in an earlier year, in any month before December, makes m negative and gives true.
  if (m < 0) return true;
  return m - monthOf(from) > n;
}

}  // namespace zus
