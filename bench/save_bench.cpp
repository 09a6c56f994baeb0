// The save of the benefit edit form (Ctrl+W), with hard commit as the program runs by default:
// in the demo company's register, opened for one employee as the program opens it, N saves of his
// existing sickness benefit whose end date moves by a day each time (so its key moves in the
// end-date order), then N saves of a new one-day benefit of his. Each save is `saveFormRecord` on
// the form's working copies, loaded as the form loads them; only the save is timed. Prints, per
// kind, the median and mean milliseconds per save, the file and directory syncs per save, and the
// files they went to; then checks that every save reached the register and the counters.
//
// Usage: save_bench [N=200] [DIR]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "runtime/core/context.h"
#include "runtime/db/file.h"
#include "runtime/db/work_areas.h"
#include "runtime/term/headless.h"
#include "suite/demo/demo_company.h"
#include "zus/program/program_functions.h"
#include "zus/register/browse_state.h"
#include "zus/register/form_copies.h"
#include "zus/register/form_keys.h"
#include "zus/register/form_save.h"
#include "zus/shell/startup.h"

#include "bench/bench_company.h"

namespace {

using namespace bench_company;

// The demo's employee with a sickness benefit paid on behalf of ZUS in the month before payroll's.
const std::string kEmployee = employeeNumber(7);

rt::Value call(const char* name, std::vector<rt::Value> args = {}) {
  return rt::functions().call(name, std::move(args));
}
rt::Memvars& vars() { return rt::context().memvars; }
rt::db::WorkArea& area(const char* alias) { return *rt::db::workAreas().byAlias(alias); }
void select(const char* alias) { rt::db::workAreas().select(area(alias).number()); }
rt::Value registerField(const char* name) { return rt::context().fields->readAliasField("nieobec", name); }
rt::Value employeeField(const char* name) { return rt::context().fields->readAliasField("main", name); }
int sicknessCounter() { return int(employeeField("dni_ch").numOr(0)); }

// The times and syncs of one kind of save.
struct Saves {
  std::vector<double> ms;
  int syncs = 0, failed = 0;
  std::map<std::string, int> syncsByFile;
};

// Times `save` (true when saved) as one save of `into`, counting the syncs it makes.
void timeOne(Saves& into, const std::function<bool()>& save) {
  int syncs = 0;
  rt::db::File::setSyncObserver([&](const std::string& path) {
    ++syncs;
    const std::string file = fs::path(path).filename().string();
    ++into.syncsByFile[file.empty() ? path : file];  // a directory's path may end in a separator
  });
  // A sync of a few bytes' pages (the standing witness's) counts as a sync of its own.
  rt::db::File::setRangeSyncObserver([&](const std::string& path, uint64_t, uint64_t) {
    ++syncs;
    ++into.syncsByFile[fs::path(path).filename().string() + " (page)"];
  });
  const double t0 = nowMs();
  const bool saved = save();
  into.ms.push_back(nowMs() - t0);
  rt::db::File::setSyncObserver({});
  rt::db::File::setRangeSyncObserver({});
  into.syncs += syncs;
  if (!saved) ++into.failed;
}

// The register opened for kEmployee as its entry opens it: its state, its tables, the employee
// found, locked and settled, his counters in the header, his records in the browse's scope.
bool openRegister() {
  zus::declareRegisterState();
  if (!call("_OPEN_SET", {txt("MAIN | SLOWNIK | DANE_WE | NIEOBEC | MAIN_2"), txt("SSSSS")}).logicalOr(false))
    return false;
  vars().assign("nr_pracusia", txt(kEmployee));
  select("main");
  if (!call("DBSEEK", {txt(kEmployee)}).logicalOr(false) || !call("_REC_LOCK").logicalOr(false)) return false;
  zus::settleInterruptedSave(kEmployee);
  vars().assign("suma_dni1", num(employeeField("dni_ch").numOr(0)));
  vars().assign("suma_dni2", num(employeeField("dni_op").numOr(0)));
  vars().assign("suma_dni3", num(employeeField("dni_rdz").numOr(0)));
  select("nieobec");
  zus::setEmployeeScope();
  call("DBGOTOP");
  vars().assign("brak_nb", flag(call("EOF").logicalOr(true)));
  return true;
}

// The employee's first live benefit record, or 0.
uint32_t firstRecordOfEmployee() {
  rt::db::WorkArea& reg = area("nieobec");
  for (call("DBGOTOP"); !reg.eof(); reg.skip(1))
    if (!reg.deleted()) return reg.recno();
  return 0;
}

int liveRecordsOfEmployee() {
  rt::db::WorkArea& reg = area("nieobec");
  int live = 0;
  for (call("DBGOTOP"); !reg.eof(); reg.skip(1))
    if (!reg.deleted()) ++live;
  return live;
}

// `count` saves of record `recno`, its end date one day later and back again in turn.
Saves saveEndDates(uint32_t recno, int count) {
  Saves saves;
  select("nieobec");
  area("nieobec").goTo(recno);
  const int32_t from = registerField("od").date(), to = registerField("do").date();
  for (int i = 0; i < count; ++i) {
    rt::PrivateFrame frame(vars());
    zus::declareWorkingCopies(false);
    select("nieobec");
    area("nieobec").goTo(recno);
    zus::loadWorkingCopies();
    zus::EditedRecord edited(recno);
    const int32_t end = to + (i % 2 == 0 ? 1 : 0);
    vars().assign("_do", rt::Value::date(end));
    vars().assign("_l_dni", num(end - from + 1));
    timeOne(saves, [] { return zus::saveFormRecord(false) == zus::SaveOutcome::Saved; });
    vars().assign("brak_nb", flag(false));
  }
  return saves;
}

// `count` saves of a new one-day benefit of the kind of record `model`, each a day before the
// previous one, all before `model` starts.
Saves saveNewRecords(uint32_t model, int count) {
  Saves saves;
  select("nieobec");
  area("nieobec").goTo(model);
  const rt::Value kind = registerField("zasilek"), payout = registerField("dat_wyp");
  const int32_t before = registerField("od").date();
  for (int i = 0; i < count; ++i) {
    rt::PrivateFrame frame(vars());
    zus::declareWorkingCopies(true);
    select("nieobec");
    const rt::Value day = rt::Value::date(before - 2 * (i + 1));
    vars().assign("_zasilek", kind);
    vars().assign("_od", day);
    vars().assign("_do", day);
    vars().assign("_l_dni", num(1));
    vars().assign("_data_prawa", day);
    vars().assign("_proc", num(80));
    vars().assign("_dat_wyp", payout);
    timeOne(saves, [] { return zus::saveFormRecord(true) == zus::SaveOutcome::Saved; });
    vars().assign("brak_nb", flag(false));
  }
  return saves;
}

void report(const char* what, Saves s) {
  const size_t n = s.ms.size();
  std::sort(s.ms.begin(), s.ms.end());
  const double median = n % 2 ? s.ms[n / 2] : (s.ms[n / 2 - 1] + s.ms[n / 2]) / 2;
  const double mean = std::accumulate(s.ms.begin(), s.ms.end(), 0.0) / double(n);
  std::printf("%s: %zu saves, median %.3f ms, mean %.3f ms, min %.3f ms, max %.3f ms, %.2f syncs per save",
              what, n, median, mean, s.ms.front(), s.ms.back(), double(s.syncs) / double(n));
  if (s.failed) std::printf(", %d NOT SAVED", s.failed);
  std::printf("\n  syncs per save by file:");
  for (const auto& [file, syncs] : s.syncsByFile) std::printf(" %s %.2f", file.c_str(), double(syncs) / double(n));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::string base = argc > 2 ? argv[2] : (fs::temp_directory_path() / "save_bench").string();
  fs::remove_all(base);
  const std::string dir = fs::absolute(base).string() + "/";
  rt::term::Headless screen;
  zus::registerProgramFunctions();
  suite::createDemoCompany(dir);
  const fs::path start = fs::current_path();
  fs::current_path(dir);

  rt::context().memvars.clearAll();
  zus::registerProgramFunctions();
  rt::Functions& f = rt::functions();
  std::vector<std::string> messages;
  f.add("KOM3", [&messages](rt::Args& a) {
    messages.push_back(a[0].isChar() ? a[0].str() : "(message)");
    return rt::Value();
  });
  f.add("DECYZJA", [](rt::Args& a) { return flag(a[0].logicalOr(false)); });
  f.add("MFKONIEC", [](rt::Args&) {
    call("DBCLOSEALL");
    return rt::Value();
  });
  bool ok = false;
  f.add("FEKRAN", [&](rt::Args&) {
    rt::PrivateFrame frame(vars());
    if (!openRegister()) return rt::Value();
    const uint32_t recno = firstRecordOfEmployee();
    if (recno == 0) return rt::Value();
    const int recordsBefore = liveRecordsOfEmployee();
    area("nieobec").goTo(recno);
    const int32_t lastEnd = registerField("do").date() + (count % 2 ? 1 : 0);
    // Each day the saves add is a counted sickness day.
    const int counterAfter = sicknessCounter() + count % 2 + count;
    std::printf("save_bench: %d saves of each kind, hard commit %s, employee '%s', in %s\n", count,
                rt::context().settings.hardCommit ? "on" : "off", kEmployee.c_str(), dir.c_str());
    const Saves edits = saveEndDates(recno, count);
    const Saves added = saveNewRecords(recno, count);
    report("existing record, end date moved", edits);
    report("new record", added);
    select("nieobec");
    const int records = liveRecordsOfEmployee();
    area("nieobec").goTo(recno);
    const int32_t end = registerField("do").date();
    std::printf("check: %d records of the employee (%d before), the edited one ends %s (%s)\n", records,
                recordsBefore, call("DTOC", {registerField("do")}).strOr("?").c_str(),
                end == lastEnd ? "as saved last" : "NOT AS SAVED LAST");
    std::printf("check: the employee's sickness counter %d (%d expected)\n", sicknessCounter(), counterAfter);
    ok = edits.failed == 0 && added.failed == 0 && records == recordsBefore + count && end == lastEnd &&
         sicknessCounter() == counterAfter;
    call("_CLOSE_SET", {txt("MAIN")});
    return rt::Value();
  });
  zus::MAIN();
  rt::db::workAreas().closeAll();
  fs::current_path(start);
  for (const std::string& m : messages) std::printf("message: %s\n", m.c_str());
  if (!ok) std::printf("save_bench: the saves did not all reach the register\n");
  fs::remove_all(base);
  return ok ? 0 : 1;
}
