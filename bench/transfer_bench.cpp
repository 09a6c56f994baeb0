// The monthly transfer to payroll: of the demo company, and of a large company (the demo with its
// staff replaced, default 2,000 employees with one sick-pay record each). The company is built and
// its benefits calculated once; each repetition copies it afresh and times `TO_WRITE` over every
// employee on the headless console, as the menu would start it. Prints each time, the summary
// counts, and the file and directory syncs of the run, per employee transferred.
//
// Usage: transfer_bench [--employees N] [--runs R] [--dir DIR]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/context.h"
#include "runtime/db/file.h"
#include "runtime/db/work_areas.h"
#include "runtime/term/headless.h"
#include "suite/demo/demo_company.h"
#include "zus/program/program_functions.h"
#include "zus/shell/startup.h"

#include "bench/bench_company.h"

namespace {

using namespace bench_company;

// The program from its menu with `entry` started in place of the menu; the dialogs answered by
// their defaults, every yes/no question with `yes`, the summary kept.
void runFromMenu(const char* entry, bool yes, std::vector<std::string>& summary, double& ms) {
  rt::context().memvars.clearAll();
  zus::registerProgramFunctions();
  rt::Functions& f = rt::functions();
  answerRunDialogs(summary);
  f.add("DECYZJA", [yes](rt::Args& a) { return flag(yes || a[0].logicalOr(false)); });
  f.add("KOM3", [](rt::Args&) { return rt::Value(); });
  f.add("FEKRAN", [&ms, entry](rt::Args&) {
    double t0 = nowMs();
    rt::functions().call(entry);
    ms = nowMs() - t0;
    return rt::Value();
  });
  ms = -1;
  zus::MAIN();
  rt::db::workAreas().closeAll();
}

// A company ready to transfer: built in `dir` (large when `employees` > 0) and calculated.
bool prepare(const std::string& dir, int employees) {
  suite::createDemoCompany(dir);
  fs::path start = fs::current_path();
  fs::current_path(dir);
  if (employees > 0) buildStaff(dir, payrollMonthOf(dir), employees);
  std::vector<std::string> summary;
  double ms = 0;
  runFromMenu("OBL_ZAS", false, summary, ms);
  fs::current_path(start);
  return ms >= 0;
}

// Times the transfer of a copy of `pristine`, `runs` times.
bool timeTransfers(const char* what, const std::string& pristine, const std::string& work, int runs) {
  int syncs = 0;
  // By file; a run's journal (its name holds the process and the time) counts under one name.
  std::map<std::string, int> syncsByFile;
  rt::db::File::setSyncObserver([&](const std::string& path) {
    ++syncs;
    std::string name = rt::db::File::nameOf(path);
    if (name.rfind("PRZEKAZ_R", 0) == 0) name = "PRZEKAZ_R*.JRN";
    ++syncsByFile[name];
  });
  // A sync of a few bytes' pages (the standing witness's) counts as a sync of its own.
  rt::db::File::setRangeSyncObserver([&](const std::string& path, uint64_t, uint64_t) {
    ++syncs;
    ++syncsByFile[rt::db::File::nameOf(path) + " (page)"];
  });
  double best = 0;
  fs::path start = fs::current_path();
  for (int r = 0; r < runs; ++r) {
    fs::remove_all(work);
    fs::copy(pristine, work, fs::copy_options::recursive);
    fs::current_path(work);
    std::vector<std::string> summary;
    double ms = 0;
    syncs = 0;
    syncsByFile.clear();
    runFromMenu("TO_WRITE", true, summary, ms);
    fs::current_path(start);
    if (ms < 0) {
      std::printf("%s: the transfer did not start\n", what);
      return false;
    }
    // "Liczba przepisanych pracowników: N"
    const int employees = summary.empty() ? 0 : std::atoi(summary[0].substr(summary[0].find(':') + 1).c_str());
    if (r == 0 || ms < best) best = ms;
    std::printf("%s, run %d: %.0f ms, %d syncs for %d employees (%.1f per employee)\n", what, r + 1, ms, syncs,
                employees, employees ? double(syncs) / employees : 0.0);
    if (r == 0) {
      for (const std::string& l : summary) std::printf("  %s\n", l.c_str());
      std::printf("  syncs per employee by file:");
      for (const auto& [file, n] : syncsByFile)
        std::printf(" %s %.2f", file.c_str(), employees ? double(n) / employees : 0.0);
      std::printf("\n");
    }
  }
  rt::db::File::setSyncObserver({});
  rt::db::File::setRangeSyncObserver({});
  std::printf("%s: best of %d %.0f ms\n", what, runs, best);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int employees = 2000, runs = 3;
  std::string base = (fs::temp_directory_path() / "transfer_bench").string();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--employees")) employees = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--dir")) base = argv[i + 1];
  }
  fs::remove_all(base);
  rt::term::Headless screen;
  zus::registerProgramFunctions();
  const std::string demo = fs::absolute(base + "/demo").string() + "/";
  const std::string large = fs::absolute(base + "/large").string() + "/";
  const std::string work = fs::absolute(base + "/run").string() + "/";
  if (!prepare(demo, 0) || !prepare(large, employees)) {
    std::printf("the calculation before the transfer did not start\n");
    return 1;
  }
  const std::string largeName = std::to_string(employees) + " employees";
  bool ok = timeTransfers("demo company", demo, work, runs) && timeTransfers(largeName.c_str(), large, work, runs);
  fs::remove_all(base);
  return ok ? 0 : 1;
}
