// The large company the benchmarks of the benefit program's runs work on: the demo company with its
// staff replaced by many employees, each with two years of payroll archive and one sick-pay
// record in the payroll month.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/context.h"
#include "suite/company/company.h"
#include "suite/company/memory_store.h"
#include "suite/demo/demo_calendar.h"
#include "suite/tables/table_defs.h"
#include "suite/tables/table_ops.h"

namespace bench_company {

using namespace suite::demo;
namespace fs = std::filesystem;

using Fields = std::vector<std::pair<std::string, rt::Value>>;

inline rt::Value txt(const std::string& s) { return rt::Value::text(s); }
inline rt::Value num(double v, int dec = 0) { return rt::Value::number(v, dec); }
inline rt::Value flag(bool b) { return rt::Value::logical(b); }

inline double nowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of the process (user and system), which a busy machine disturbs less than the
// wall clock.
inline double cpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Replaces a table of the company by a new empty one, opened alone for appending.
inline void recreate(const std::string& dir, const char* table) {
  const suite::TableDef* def = suite::findTable(table);
  std::string path = (def->dir == suite::CompanyDir::Personnel ? dir + "KADRY/" : dir) + def->name;
  for (const char* ext : {".dbf", ".cdx", ".fpt", ".DBF", ".CDX", ".FPT"}) fs::remove(path + ext);
  suite::createTable(path, *def);
  suite::call("DBUSEAREA", {flag(true), rt::Value(), txt(path + ".dbf"), txt(def->alias), flag(false), flag(false)});
}
inline void done() {
  suite::call("DBCOMMIT");
  suite::call("DBCLOSEAREA");
}

// The demo company's staff, archive and register replaced by `count` employees: pay between
// 3,500 and 12,000, hired 1 to 20 years ago, one absent month in ten, and a sick-pay record of
// the payroll month each (every tenth one a sickness benefit paid on behalf of ZUS).
inline void buildStaff(const std::string& dir, Month payroll, int count) {
  static const char* surnames[] = {"Nowak", "Kowalski", "Wis`niewski", "Wo`jcik", "Kowalczyk",
                                   "Kamin`ski", "Lewandowski", "Zielin`ski", "Szyman`ski", "Woz`niak"};
  static const char* names[] = {"Jan", "Anna", "Piotr", "Maria", "Tomasz", "Ewa", "Marcin", "Zofia"};
  Random rnd{16016};
  struct Person {
    int salary;
    int32_t hired;
  };
  std::vector<Person> staff;
  Month archived = monthsBack(payroll, 1);
  recreate(dir, "MAIN");
  for (int n = 1; n <= count; ++n) {
    Person p{rnd.between(35, 120) * 100, 0};
    Month hired = monthsBack(payroll, rnd.between(12, 240));
    p.hired = suite::dayNumber(hired.year, hired.month, 1);
    suite::appendRecord({{"nr_prac", txt(employeeNumber(n))},
                         {"nazwisko", txt(std::string(surnames[n % 10]) + " " + std::to_string(n))},
                         {"imie", txt(names[n % 8])},
                         {"status", num(1)},
                         {"data_zatr", rt::Value::date(p.hired)},
                         {"data_zus", rt::Value::date(suite::dayNumber(payroll.year, 1, 1))},
                         {"rok_arc", num(archived.year)},
                         {"mies_arc", num(archived.month)},
                         {"sl_slow1", txt("D0" + std::to_string(n % 4 + 1))},
                         {"sl_grupa", txt("G01")},
                         {"stat_obl", num(0)}});
    staff.push_back(p);
  }
  done();

  recreate(dir, "MAIN_2");
  for (int n = 1; n <= count; ++n)
    suite::appendRecord({{"nr_prac", txt(employeeNumber(n))},
                         {"data_ur", rt::Value::date(suite::dayNumber(payroll.year - 40, 5, 5))},
                         {"kd_ubezp", rt::Value::date(staff[size_t(n - 1)].hired)}});
  done();

  recreate(dir, "ARCHIW");
  auto archiveRecord = [&](const std::string& nr, const std::string& code, auto valueAt) {
    Fields f{{"nr_prac", txt(nr)}, {"kod", txt(code)}};
    for (int d = 0; d < suite::kArchiveDepths; ++d) f.push_back({suite::archiveField(d), num(valueAt(d), 2)});
    suite::appendRecord(f);
  };
  archiveRecord("    0", "B007", [&](int d) { return double(workingDays(monthsBack(payroll, d))); });
  archiveRecord("    0", "B039", [&](int d) { return monthsBack(payroll, d).year >= 2025 ? 4666.0 : 4242.0; });
  archiveRecord("    0", "B040", [](int) { return 1000.0; });
  for (int n = 1; n <= count; ++n) {
    const Person& p = staff[size_t(n - 1)];
    std::vector<double> basis(suite::kArchiveDepths), worked(suite::kArchiveDepths);
    for (int d = 1; d < suite::kArchiveDepths; ++d) {
      Month m = monthsBack(payroll, d);
      if (suite::dayNumber(m.year, m.month, daysIn(m)) < p.hired) continue;
      int days = workingDays(m);
      int absent = rnd.between(0, 9) == 0 ? rnd.between(1, 15) : 0;
      worked[size_t(d)] = days - absent;
      double gross = p.salary * double(days - absent) / days;
      basis[size_t(d)] = double(int64_t(gross * (1 - 0.1371) * 100 + 0.5)) / 100;
    }
    for (int item : {1, 2, 3, 4, 5})
      archiveRecord(employeeNumber(n), "B00" + std::to_string(item), [&](int d) { return basis[size_t(d)]; });
    archiveRecord(employeeNumber(n), "B006", [&](int d) { return worked[size_t(d)]; });
  }
  done();

  recreate(dir, "NIEOBEC");
  for (int n = 1; n <= count; ++n) {
    int from = rnd.between(1, 15), days = rnd.between(1, 12);
    int od = suite::dayNumber(payroll.year, payroll.month, from);
    int slot = n % 10 == 0 ? 1 : 10;
    suite::appendRecord({{"nr_prac", txt(employeeNumber(n))},
                         {"od", rt::Value::date(od)},
                         {"do", rt::Value::date(od + days - 1)},
                         {"l_dni", num(days)},
                         {"zasilek", txt("Z" + twoDigits(slot))},
                         {"procent", num(80)},
                         {"dat_wyp", rt::Value::date(suite::dayNumber(payroll.year, payroll.month, 10))},
                         {"data_prawa", rt::Value::date(od)},
                         {"status", num(2)},
                         {"podat", num(n % 3 == 0 ? 12 : 0)},
                         {"zalicz", num(0, 2)},
                         {"nr_stat", txt("ZLA")},
                         {"place", flag(false)}});
  }
  done();
}

// The outside dialogs of a run started from the menu, answered without keys: every employee, the
// payroll month, the menu's first item; the closing summary kept in `summary`; the program's end
// closes its tables.
inline void answerRunDialogs(std::vector<std::string>& summary) {
  rt::Functions& f = rt::functions();
  f.add("ZAKRES", [](rt::Args& a) {
    a.assign(0, num(1));
    return rt::Value();
  });
  f.add("MENU", [](rt::Args&) { return num(1); });
  f.add("WYB_OKRESU", [](rt::Args& a) {
    a.assign(2, num(0));
    return flag(true);
  });
  f.add("SKONCZYLEM", [&summary](rt::Args& a) {
    summary.clear();
    if (a[0].isArray())
      for (const rt::Value& l : a[0].arr()) summary.push_back(l.strOr(""));
    return rt::Value();
  });
  f.add("MFKONIEC", [](rt::Args&) {
    suite::call("DBCLOSEALL");
    return rt::Value();
  });
}

// The demo's payroll month, as its memory file in `dir` holds it.
inline Month payrollMonthOf(const std::string& dir) {
  rt::PrivateFrame frame(rt::context().memvars);
  suite::restoreMemory(dir + suite::kPayrollMonthFile + ".mem");
  int y, m, d;
  suite::splitDayNumber(rt::context().memvars.get("lum_data").date(), y, m, d);
  return {y, m};
}

}  // namespace bench_company
