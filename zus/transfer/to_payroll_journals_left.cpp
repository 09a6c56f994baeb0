// The journals a run over all employees leaves of employees it did not handle.
#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/file.h"
#include "zus/transfer/payroll_journal.h"
#include "zus/transfer/payroll_run_journal.h"
#include "zus/transfer/to_payroll_loop.h"
#include "zus/transfer/to_payroll_pending.h"

namespace zus {
namespace {

using namespace transfer_run;

// The employees whose journals the running transfer dealt with; none outside a run.
std::set<std::string>* handledEmployees = nullptr;

// The employee's record in MAIN (found by his number, MAIN's order and position kept); 0 when
// MAIN holds none.
uint32_t employeeRecord(rt::db::WorkArea& main, const std::string& nr) {
  const int order = main.order();
  const uint32_t recno = main.recno();
  const int byNumber = main.orderByName("MAINPRAC");
  uint32_t employee = 0;
  if (byNumber > 0) {
    main.setOrder(byNumber);
    if (main.seek(rt::Value::text(nr), false)) employee = main.recno();
    main.setOrder(order);
    main.goTo(recno);
  }
  return employee;
}

std::string callText(const PayrollIntent& intent) {
  return "pozycja " + intent.item + " w PL`ACACH przed przesl`aniem " +
         (intent.before ? amountText(double(*intent.before) / 100) : std::string("brak pozycji")) + ", po nim " +
         (intent.after ? amountText(double(*intent.after) / 100) : std::string("brak pozycji"));
}

std::string unreadText(const rt::Error& e) {
  return e.kind() == rt::ErrorKind::Corrupt ? "uszkodzony plik dziennika" : failureText(e);
}

std::string employeeText(const std::string& nr, bool inMain) {
  return "Pracownik nr " + trimmed(nr) + (inMain ? " (nieprzepisany)" : " (brak w danych pl`acowych)");
}

}  // namespace

void noteEmployeeHandled(const std::string& nr) {
  if (handledEmployees) handledEmployees->insert(nr);
}

HandledEmployees::HandledEmployees() : previous_(handledEmployees) { handledEmployees = &numbers_; }

HandledEmployees::~HandledEmployees() { handledEmployees = previous_; }

void HandledEmployees::reportJournalsLeft() const {
  rt::db::WorkArea& main = areaOf("main");
  const std::string dir = rt::db::File::directoryOf(areaOf("nieobec").table().path());
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> lines, busy;
  for (const std::string& name : names) {
    std::optional<std::string> nr = PayrollJournal::employeeOf(name);
    if (!nr || numbers_.count(*nr)) continue;
    const std::string path = dir + "/" + name;
    const uint32_t employee = employeeRecord(main, *nr);
    // The journal is read under the employee's record lock, as its writers hold it; a lock held
    // elsewhere is a transfer or the register at work on him on another workstation: the journal
    // is theirs, no error of this run.
    const bool lockedHere = employee != 0 && main.table().recordLocked(employee);
    if (employee != 0 && !lockedHere && !main.lockRecord(employee)) {
      busy.push_back("Pracownik nr " + trimmed(*nr) + ": " + name + " - w ux`yciu na innym stanowisku, nie sprawdzono.");
      continue;
    }
    std::string what;
    bool pending = true;
    try {
      std::optional<PayrollIntent> intent = PayrollJournal::read(path);
      pending = intent.has_value();
      if (intent) what = callText(*intent);
    } catch (const rt::Error& e) {
      what = unreadText(e);
    }
    if (employee != 0 && !lockedHere) main.unlockRecord(employee);
    // Nothing pending: not this run's to remove, as the employee is not handled by it.
    if (!pending) continue;
    lines.push_back(employeeText(*nr, employee != 0) + ": " + name + ", " + what + ".");
    addToRunVar("bylybledy", 1);
  }
  // A dead run's journal becomes an employee's only in the hands of his next holder: one of an
  // employee no longer in MAIN, or one that cannot be read, would otherwise stay unseen for ever.
  // Any left now was not taken over by this run either (it handles employees one by one).
  for (const LeftRunJournal& left : runJournalsLeft(dir)) {
    const std::string name = rt::db::File::nameOf(left.path);
    if (!left.intent) {
      lines.push_back("Dziennik " + name + ": " + unreadText(*left.unread) + ".");
      addToRunVar("bylybledy", 1);
      continue;
    }
    const std::string& nr = left.intent->nr;
    const uint32_t employee = employeeRecord(main, nr);
    // His holder on another workstation takes it over, as he would take over his own journal.
    if (employee != 0 && !main.table().recordLocked(employee)) {
      if (!main.lockRecord(employee)) {
        busy.push_back("Pracownik nr " + trimmed(nr) + ": " + name + " - w ux`yciu na innym stanowisku, nie sprawdzono.");
        continue;
      }
      main.unlockRecord(employee);
    }
    lines.push_back(employeeText(nr, employee != 0) + ": " + name + ", " + callText(*left.intent) + ".");
    addToRunVar("bylybledy", 1);
  }
  if (!lines.empty()) {
    lines.insert(lines.begin(), "Nie rozliczono przerwanych przesl`an` do PL`AC tych pracowniko`w:");
    lines.push_back("Rozliczy je przepisanie pracownika; pracownika spoza danych pl`acowych i uszkodzony dziennik");
    lines.push_back("sprawdz` w PL`ACACH i usun` dziennik.");
  }
  lines.insert(lines.end(), busy.begin(), busy.end());
  if (lines.empty()) return;
  rt::Value shown = rt::Value::newArray(0);
  for (const std::string& l : lines) shown.arr().push_back(rt::Value::text(l));
  callByName("STATLINE", {rt::Value::integer(7)});
  callByName("KOM3", {shown, rt::Value::integer(0), rt::Value::integer(0), rt::Value::integer(0)});
  callByName("STATLINE", {rt::Value::integer(-1)});
}

}  // namespace zus
