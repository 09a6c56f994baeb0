// Settling a payroll call left pending by a killed transfer or take-back.
#include "zus/transfer/to_payroll_pending.h"

#include <cmath>
#include <filesystem>
#include <functional>

#include "runtime/core/error.h"
#include "runtime/core/std_dates.h"
#include "runtime/db/file.h"
#include "zus/shell/keep_in_area.h"
#include "zus/shell/table_on_disk.h"
#include "zus/transfer/payroll_journal.h"
#include "zus/transfer/payroll_marks.h"
#include "zus/transfer/to_payroll.h"
#include "zus/transfer/payroll_run_journal.h"
#include "zus/transfer/to_payroll_loop.h"

namespace zus {
namespace {

using namespace transfer_run;

std::string hundredthsText(const std::optional<int64_t>& v) {
  return v ? amountText(double(*v) / 100) : "brak pozycji";
}

std::string trimmedRight(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

bool sameMarks(const NotedMarks& a, const NotedMarks& b) {
  return a.place == b.place && trimmedRight(a.kind) == trimmedRight(b.kind) &&
         std::llround(a.amount * 100) == std::llround(b.amount * 100) && a.days == b.days &&
         trimmedRight(a.arrearsMark) == trimmedRight(b.arrearsMark);
}

// Whether the current record is the noted benefit: the same employee, kind and dates, and the
// marks of before the call or of after it.
bool carriesIntent(rt::db::WorkArea& nieobec, const PayrollIntent& intent) {
  if (nieobec.eof() || textOf(nieobec, "nr_prac") != intent.nr) return false;
  NotedBenefit b = benefitOnRecord(nieobec);
  if (b.kind != intent.benefit.kind || b.from != intent.benefit.from || b.to != intent.benefit.to ||
      b.paid != intent.benefit.paid)
    return false;
  NotedMarks m = marksOnRecord(nieobec);
  return sameMarks(m, intent.previous) || sameMarks(m, intent.marks);
}

// Goes to the noted benefit: under its number, or else the one record of the employee with its
// payout and start dates that carries it (a PACK gave it a lower number). False when none does,
// or more than one.
bool findNotedRecord(rt::db::WorkArea& nieobec, const PayrollIntent& intent) {
  nieobec.goTo(intent.recno);
  if (carriesIntent(nieobec, intent)) return true;
  KeepInArea orderBack(nieobec, KeepInArea::Order);
  const int byPayout = nieobec.orderByName("NIEOB_BR");
  if (byPayout <= 0) return false;
  nieobec.setOrder(byPayout);
  const std::string key = intent.nr + intent.benefit.paid + intent.benefit.from;
  uint32_t found = 0;
  int count = 0;
  if (nieobec.seek(rt::Value::text(key), false))
    for (; !nieobec.eof() && textOf(nieobec, "nr_prac") == intent.nr &&
           rt::dtos(fieldOf(nieobec, "dat_wyp").isDate() ? fieldOf(nieobec, "dat_wyp").date() : 0) ==
               intent.benefit.paid;
         nieobec.skip(1))
      if (carriesIntent(nieobec, intent)) {
        found = nieobec.recno();
        ++count;
      }
  if (count != 1) return false;
  nieobec.goTo(found);
  return true;
}

// Runs `body` on the noted benefit's record, locked (a lock held already stays), and puts the
// register's position back afterwards; `notFound`, or the lock's refusal, when it cannot.
std::string onNotedRecord(const PayrollIntent& intent, const std::string& notFound,
                          const std::function<std::string()>& body) {
  rt::db::WorkArea& nieobec = areaOf("nieobec");
  DeletedHidden shown(false);  // a record the register deleted since keeps what payroll holds of it
  KeepInArea recordBack(nieobec, KeepInArea::Record);
  if (!findNotedRecord(nieobec, intent)) return notFound;
  if (!nieobec.table().recordLocked(nieobec.recno()) && !nieobec.lockRecord(nieobec.recno()))
    return "zapis zasil`ku jest ux`ywany na innym stanowisku";
  return body();
}

// Writes the noted marks to the record; "" when they are on disk.
std::string writeNotedMarks(const PayrollIntent& intent) {
  return onNotedRecord(intent,
                       "zasil`ku z dziennika (zapis nr " + std::to_string(intent.recno) +
                           ") nie ma jux` w rejestrze, a pozycja " + intent.item + " w PL`ACACH ma " +
                           hundredthsText(intent.after) + " po jego przesl`aniu",
                       [&] {
                         rt::db::WorkArea& nieobec = areaOf("nieobec");
                         putTransferMarks(nieobec, intent.marks.place, intent.marks.kind, intent.marks.amount,
                                          intent.marks.days, intent.marks.arrearsMark);
                         std::string why;
                         // On the disk before the journal goes.
                         if (commitRecord(nieobec, why)) commitToDisk(nieobec);
                         return why;
                       });
}

// Finishes the Ctrl+F3 whose take-back call `intent` was, once it is settled: on the benefit's
// record what payroll still holds of it goes back and its marks are cleared. "" when done, else
// why not.
std::string finishResend(const PayrollIntent& intent) {
  const std::string why =
      onNotedRecord(intent, "zasil`ku z dziennika nie ma jux` w rejestrze", [] { return takeBackForResend(); });
  return why.empty() ? "" : "nie dokon`czono oznaczenia zasil`ku do ponownego przepisania (Ctrl_F3): " + why;
}

}  // namespace

NotedMarks marksOnRecord(rt::db::WorkArea& nieobec) {
  NotedMarks m;
  m.place = fieldOf(nieobec, "place").logicalOr(false);
  m.kind = textOf(nieobec, "old_zas");
  m.amount = fieldOf(nieobec, "old_wart").numOr(0);
  m.days = fieldOf(nieobec, "old_dni").numOr(0);
  m.arrearsMark = textOf(nieobec, "old_nr");
  return m;
}

NotedBenefit benefitOnRecord(rt::db::WorkArea& nieobec) {
  auto dateText = [&](const char* name) {
    rt::Value v = fieldOf(nieobec, name);
    return rt::dtos(v.isDate() ? v.date() : 0);
  };
  return {textOf(nieobec, "zasilek"), dateText("od"), dateText("do"), dateText("dat_wyp")};
}

std::string payrollJournalPath(const std::string& nr) {
  return PayrollJournal::pathFor(rt::db::File::directoryOf(areaOf("nieobec").table().path()), nr);
}

std::optional<int64_t> payrollItemValue(const std::string& nr, const std::string& item) {
  const int previous = selectedArea();
  selectAlias("dane_we");
  rt::Value value = rt::Value::number(0, 2);
  rt::Args a;
  a.push(rt::Value::text(nr));
  a.push(rt::Value::text(item));
  a.push(value, &value);
  bool held = rt::functions().call("WEZ_WE", a).logicalOr(false);
  selectAreaNumber(previous);
  if (!held) return std::nullopt;
  return int64_t(std::llround(value.numOr(0) * 100));
}

bool payrollCallPending(const std::string& nr) {
  const std::string path = payrollJournalPath(nr);
  // Asked of a listing, which another workstation's journal written since this one last looked
  // is in at once, as a stat of its name may not be.
  return rt::db::File::listed(path) || runJournalNames(rt::db::File::directoryOf(path), nr);
}

std::string settlePendingPayrollCall(const std::string& nr) {
  const std::string path = payrollJournalPath(nr);
  std::optional<PayrollIntent> intent;
  try {
    adoptRunJournals(rt::db::File::directoryOf(path), nr);
    intent = PayrollJournal::read(path);
  } catch (const rt::Error& e) {
    if (e.kind() != rt::ErrorKind::Corrupt) return failureText(e);
    return "uszkodzony plik dziennika " + std::filesystem::path(path).filename().string();
  }
  if (!intent) {
    PayrollJournal::removeIfClear(path);
    return "";
  }
  if (intent->nr != nr) return "dziennik " + path + " nalex`y do innego pracownika";
  std::optional<int64_t> now = payrollItemValue(nr, intent->item);
  // The item as before: the call never reached payroll (a call that changes nothing ends here
  // too, and is harmless to make again).
  if (now != intent->before) {
    if (now != intent->after)
      return "pozycja " + intent->item + " w PL`ACACH ma " + hundredthsText(now) + ", a przed przesl`aniem " +
             hundredthsText(intent->before) + " i po nim " + hundredthsText(intent->after);
    std::string why = writeNotedMarks(*intent);
    if (!why.empty()) return why;
  }
  PayrollJournal::clear(path);
  return "";
}

std::string settleForRegister() {
  const std::string nr = textOf(areaOf("main"), "nr_prac");
  const std::string journal = payrollJournalPath(nr);
  if (!payrollCallPending(nr)) return "";
  const int previous = selectedArea();
  rt::db::WorkArea& nieobec = areaOf("nieobec");
  std::string why;
  try {
    // A take-back of Ctrl+F3 settled is finished as Ctrl+F3 would have: what payroll still holds
    // of the benefit goes back and the marks are cleared, so that the next transfer sends it anew.
    std::optional<PayrollIntent> resend;
    try {
      adoptRunJournals(rt::db::File::directoryOf(journal), nr);  // a dead run's call of his first
      resend = PayrollJournal::read(journal);
    } catch (const rt::Error&) {  // a damaged journal is named by the settling below
    }
    if (resend && !resend->forResend) resend.reset();
    why = settlePendingPayrollCall(nr);
    if (why.empty() && resend) why = finishResend(*resend);
  } catch (const rt::Error& e) {
    why = failureText(e);
  }
  // The register locks the records it edits itself.
  nieobec.unlockAll();
  selectAreaNumber(previous);
  if (why.empty()) return "";
  if (!rt::db::File::listed(journal)) return why;
  return why + "; dziennik " + rt::db::File::nameOf(journal);
}

}  // namespace zus
