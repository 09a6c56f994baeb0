// Settling a payroll call left pending by a killed transfer or take-back.
#include "zus/transfer/to_payroll_pending.h"

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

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

// Whether the current record is the noted benefit: the same employee, kind and dates, and one of
// the marks noted for it (before its calls, or after one of them).
bool carriesIntent(rt::db::WorkArea& nieobec, const PayrollIntent& intent, const std::vector<NotedMarks>& noted) {
  if (nieobec.eof() || textOf(nieobec, "nr_prac") != intent.nr) return false;
  NotedBenefit b = benefitOnRecord(nieobec);
  if (b.kind != intent.benefit.kind || b.from != intent.benefit.from || b.to != intent.benefit.to ||
      b.paid != intent.benefit.paid)
    return false;
  NotedMarks m = marksOnRecord(nieobec);
  return std::any_of(noted.begin(), noted.end(), [&](const NotedMarks& n) { return sameNotedMarks(m, n); });
}

// Goes to the noted benefit: under its number, or else the one record of the employee with its
// payout and start dates that carries it (a PACK gave it a lower number). False when none does,
// or more than one.
bool findNotedRecord(rt::db::WorkArea& nieobec, const PayrollIntent& intent, const std::vector<NotedMarks>& noted) {
  nieobec.goTo(intent.recno);
  if (carriesIntent(nieobec, intent, noted)) return true;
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
      if (carriesIntent(nieobec, intent, noted)) {
        found = nieobec.recno();
        ++count;
      }
  if (count != 1) return false;
  nieobec.goTo(found);
  return true;
}

// The calls of one benefit record in a journal, in their order.
struct RecordCalls {
  std::vector<size_t> calls;
  std::vector<NotedMarks> noted;  // its marks before the first call and after each
};

std::vector<RecordCalls> callsByRecord(const std::vector<PayrollIntent>& calls) {
  std::vector<RecordCalls> records;
  std::map<uint32_t, size_t> byNumber;
  for (size_t i = 0; i < calls.size(); ++i) {
    auto [at, fresh] = byNumber.emplace(calls[i].recno, records.size());
    if (fresh) records.push_back({{}, {calls[i].previous}});
    RecordCalls& r = records[at->second];
    r.calls.push_back(i);
    r.noted.push_back(calls[i].marks);
  }
  return records;
}

// Runs `body` on the noted benefit's record, locked (a lock held already stays), and puts the
// register's position back afterwards; `notFound`, or the lock's refusal, when it cannot.
std::string onNotedRecord(const PayrollIntent& intent, const std::vector<NotedMarks>& noted,
                          const std::string& notFound, const std::function<std::string()>& body) {
  rt::db::WorkArea& nieobec = areaOf("nieobec");
  DeletedHidden shown(false);  // a record the register deleted since keeps what payroll holds of it
  KeepInArea recordBack(nieobec, KeepInArea::Record);
  if (!findNotedRecord(nieobec, intent, noted)) return notFound;
  if (!nieobec.table().recordLocked(nieobec.recno()) && !nieobec.lockRecord(nieobec.recno()))
    return "zapis zasil`ku jest ux`ywany na innym stanowisku";
  return body();
}

// Gives the record of `record`'s calls the marks `marks`, written again even when the record
// reads as having them once a call of it was made: the system's cache may hold them while the disk
// does not (a killed run's write, or one whose sync failed, which the system then marked clean
// unwritten), and a write of the same bytes makes the page dirty again for the sync that follows
// (syncWhole). "" when written. `lastMade` is the last of its calls made, none when none was: its
// record may then be gone, and its marks stand.
std::string writeNotedMarks(const std::vector<PayrollIntent>& calls, const RecordCalls& record,
                            const NotedMarks& marks, std::optional<size_t> lastMade) {
  const PayrollIntent& first = calls[record.calls.front()];
  {
    rt::db::WorkArea& nieobec = areaOf("nieobec");
    DeletedHidden shown(false);
    KeepInArea recordBack(nieobec, KeepInArea::Record);
    const bool found = findNotedRecord(nieobec, first, record.noted);
    // No call of it made: the record's marks were not changed since a run synced them.
    if (found && !lastMade && sameNotedMarks(marksOnRecord(nieobec), marks)) return "";
    if (!found && !lastMade) return "";
  }
  const PayrollIntent& made = calls[lastMade.value_or(record.calls.front())];
  return onNotedRecord(first, record.noted,
                       "zasil`ku z dziennika (zapis nr " + std::to_string(first.recno) +
                           ") nie ma jux` w rejestrze, a pozycja " + made.item + " w PL`ACACH ma " +
                           hundredthsText(made.after) + " po jego przesl`aniu",
                       [&] {
                         rt::db::WorkArea& nieobec = areaOf("nieobec");
                         std::string why;
                         if (sameNotedMarks(marksOnRecord(nieobec), marks)) writeRecordAgain(nieobec);
                         else putTransferMarks(nieobec, marks.place, marks.kind, marks.amount, marks.days,
                                               marks.arrearsMark);
                         commitRecord(nieobec, why);
                         return why;
                       });
}

// Finishes the Ctrl+F3 whose take-back calls `calls` were, once they are settled: on the benefit's
// record what payroll still holds of it goes back and its marks are cleared. "" when done, else
// why not.
std::string finishResend(const std::vector<PayrollIntent>& calls) {
  const RecordCalls record = callsByRecord(calls).front();
  const std::string why = onNotedRecord(calls[record.calls.front()], record.noted,
                                        "zasil`ku z dziennika nie ma jux` w rejestrze",
                                        [] { return takeBackForResend(); });
  return why.empty() ? "" : "nie dokon`czono oznaczenia zasil`ku do ponownego przepisania (Ctrl_F3): " + why;
}

// Writes payroll's item again as it stands, for the reason writeNotedMarks writes the marks again.
void writeItemAgain(const std::string& nr, const std::string& item) {
  const int previous = selectedArea();
  selectAlias("dane_we");
  rt::db::WorkArea& dane = areaOf("dane_we");
  const bool found = dane.seek(rt::Value::text(nr + item), false);
  selectAreaNumber(previous);
  if (found) writeRecordAgain(dane);
}

// Makes a payroll call again, DANE_WE selected for it; whether payroll took it.
bool makeAgain(const PayrollIntent& call) {
  const int previous = selectedArea();
  selectAlias("dane_we");
  const int result = int(callByName(call.routine.c_str(), {rt::Value::text(call.item), rt::Value::text(""),
                                                           rt::Value::text(call.nr),
                                                           rt::Value::number(double(call.change) / 100, 2)})
                             .intOr(3));
  selectAreaNumber(previous);
  return result == 0 || result == 4;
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

bool sameNotedMarks(const NotedMarks& a, const NotedMarks& b) {
  return a.place == b.place && trimmedRight(a.kind) == trimmedRight(b.kind) &&
         std::llround(a.amount * 100) == std::llround(b.amount * 100) && a.days == b.days &&
         trimmedRight(a.arrearsMark) == trimmedRight(b.arrearsMark);
}

std::string settlePendingPayrollCall(const std::string& nr) {
  const std::string path = payrollJournalPath(nr);
  std::vector<PayrollIntent> calls;
  try {
    adoptRunJournals(rt::db::File::directoryOf(path), nr);
    calls = PayrollJournal::readAll(path);
  } catch (const rt::Error& e) {
    if (e.kind() != rt::ErrorKind::Corrupt) return failureText(e);
    return "uszkodzony plik dziennika " + std::filesystem::path(path).filename().string();
  }
  if (calls.empty()) {
    PayrollJournal::removeIfClear(path);
    return "";
  }
  for (const PayrollIntent& c : calls)
    if (c.nr != nr) return "dziennik " + path + " nalex`y do innego pracownika";

  // Which calls reached payroll: the calls of one item follow one another, so the item's value
  // tells how many of them did (the first that leaves it so: a value met twice means the calls
  // between changed nothing in the end). A call that changes nothing ends here too, as not made,
  // and is harmless to make again.
  std::vector<bool> made(calls.size(), false);
  std::map<std::string, std::vector<size_t>> byItem;
  for (size_t i = 0; i < calls.size(); ++i) byItem[calls[i].item].push_back(i);
  for (const auto& [item, chain] : byItem) {
    const std::optional<int64_t> now = payrollItemValue(nr, item);
    std::optional<size_t> reached;
    if (now == calls[chain.front()].before) reached = 0;
    for (size_t k = 0; !reached && k < chain.size(); ++k)
      if (now == calls[chain[k]].after) reached = k + 1;
    if (!reached)
      return "pozycja " + item + " w PL`ACACH ma " + hundredthsText(now) + ", a przed przesl`aniem " +
             hundredthsText(calls[chain.front()].before) + " i po nim " + hundredthsText(calls[chain.back()].after);
    for (size_t k = 0; k < *reached; ++k) made[chain[k]] = true;
  }
  // The calls were made in their order: every call before one that reached payroll was made too,
  // and one that payroll lost in a power cut is made again.
  std::optional<size_t> last;
  for (size_t i = 0; i < calls.size(); ++i)
    if (made[i]) last = i;
  for (size_t i = 0; last && i < *last; ++i) {
    if (made[i]) continue;
    if (!makeAgain(calls[i]))
      return "nie powto`rzono przesl`ania pozycji " + calls[i].item + " do PL`AC utraconego przy awarii";
    made[i] = true;
  }
  // The journal is forgotten only once the disk holds what it guards. What the calls left may be in
  // the system's cache alone (the run that made them was killed before its syncs, or a sync failed
  // and the system marked the pages clean unwritten): the items and the marks are written again as
  // they stand, and each table synced whole, even where nothing here changed it. Payroll's items
  // on the disk before the marks that say them.
  // A write or sync that fails keeps the journal, and the employee waits.
  try {
    // Each table synced once, whole, after its writes (their commits do not sync).
    HardCommitAside oneSyncPerTable;
    // An item no call reached holds what a run synced before.
    for (const auto& [item, chain] : byItem)
      if (made[chain.front()]) writeItemAgain(nr, item);
    syncWhole(areaOf("dane_we"));
    for (const RecordCalls& record : callsByRecord(calls)) {
      std::optional<size_t> lastMade;
      for (size_t i : record.calls)
        if (made[i]) lastMade = i;
      const NotedMarks& marks = lastMade ? calls[*lastMade].marks : calls[record.calls.front()].previous;
      std::string why = writeNotedMarks(calls, record, marks, lastMade);
      if (!why.empty()) return why;
    }
    syncWhole(areaOf("nieobec"));
  } catch (const rt::Error& e) {
    if (notOnDisk(e)) return "rozliczenie mox`e nie byc` na dysku (" + notOnDiskText(e) + ")";
    return failureText(e);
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
    std::vector<PayrollIntent> resend;
    try {
      adoptRunJournals(rt::db::File::directoryOf(journal), nr);  // a dead run's calls of his first
      resend = PayrollJournal::readAll(journal);
    } catch (const rt::Error&) {  // a damaged journal is named by the settling below
    }
    if (!resend.empty() && !resend.front().forResend) resend.clear();
    why = settlePendingPayrollCall(nr);
    if (why.empty() && !resend.empty()) why = finishResend(resend);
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
