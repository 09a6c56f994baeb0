// The monthly calculation run of a large company: the demo company with its staff replaced by
// many employees (default 10,000), each with two years of payroll archive and one sick-pay record
// in the payroll month. The company is built once; each repetition copies it afresh and times
// `OBL_ZAS` over every employee on the headless console, as the menu would start it. Prints the
// best and every time, the summary counts, and a digest of what the run stored in every record
// (amounts, status, months counted and the saved basis text), so that two builds can be shown to
// store the same; --dump writes those fields record by record for a diff. --terminal 1 times the
// runs on the real terminal (run it in a terminal of at least 80 x 25, e.g. in tmux), so the cost
// of drawing the run's windows is counted as the program pays it; the figures then follow at the
// end on the error output (which may go to a file: the terminal is the standard input and output).
//
// Usage: calc_run_bench [--employees N] [--runs R] [--dir DIR] [--dump FILE] [--terminal 1]
#include <sys/resource.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/context.h"
#include "runtime/db/work_areas.h"
#include "runtime/term/curses_backend.h"
#include "runtime/term/headless.h"
#include "suite/company/company.h"
#include "suite/company/memory_store.h"
#include "suite/demo/demo_calendar.h"
#include "suite/demo/demo_company.h"
#include "suite/tables/table_defs.h"
#include "suite/tables/table_ops.h"
#include "zus/program/program_functions.h"
#include "zus/shell/startup.h"

#include "bench/bench_company.h"

namespace fs = std::filesystem;

namespace {

using namespace bench_company;

// The report, printed at once or, while the real terminal is in use, kept for the end.
bool holdReport = false;
std::string heldReport;
void say(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (holdReport) heldReport += line;
  else std::fputs(line, stdout);
}

// The run as the menu starts it: every employee, end dates, the payroll month, no repeat of
// correct calculations; the questions answered by their defaults and the summary kept, without
// keys. Returns the milliseconds of `OBL_ZAS` alone, and its processor time in `cpu`.
double timedRun(std::vector<std::string>& summary, int& messages, double& cpu) {
  rt::Functions& f = rt::functions();
  answerRunDialogs(summary);
  f.add("DECYZJA", [](rt::Args& a) { return flag(a[0].logicalOr(false)); });
  f.add("KOM3", [&messages](rt::Args&) {
    ++messages;
    return rt::Value();
  });
  double ms = -1;
  f.add("FEKRAN", [&ms, &cpu](rt::Args&) {
    double t0 = nowMs(), c0 = cpuMs();
    rt::functions().call("OBL_ZAS");
    ms = nowMs() - t0;
    cpu = cpuMs() - c0;
    return rt::Value();
  });
  zus::MAIN();
  return ms;
}

// What the run stored, record by record, in one line each.
std::vector<std::string> storedResults(const std::string& dir) {
  std::vector<std::string> lines;
  suite::call("DBUSEAREA", {flag(true), rt::Value(), txt(dir + "NIEOBEC.dbf"), txt("check"), flag(true), flag(false)});
  suite::call("DBSETORDER", {num(0)});
  for (suite::call("DBGOTOP"); !suite::call("EOF").logicalOr(true); suite::call("DBSKIP")) {
    std::string line;
    for (const char* name : {"nr_prac", "status", "wartosc", "netto", "podst_zas", "suma", "druk_podst",
                             "fakt_mies", "zapis_pod"}) {
      rt::Value v = suite::field(name);
      if (v.isNum()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.2f", v.num());
        line += buf;
      } else {
        line += v.strOr("");
      }
      line += '|';
    }
    for (char& c : line)
      if (c == '\r' || c == '\n') c = '/';
    lines.push_back(line);
  }
  suite::call("DBCLOSEAREA");
  return lines;
}

uint64_t digest(const std::vector<std::string>& lines) {
  uint64_t h = 1469598103934665603ull;
  for (const std::string& l : lines)
    for (unsigned char c : l + "\n") h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  int employees = 10000, runs = 5;
  bool onTerminal = false;
  std::string base = (fs::temp_directory_path() / "calc_run_bench").string(), dumpFile;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--employees")) employees = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--dir")) base = argv[i + 1];
    else if (!std::strcmp(argv[i], "--dump")) dumpFile = argv[i + 1];
    else if (!std::strcmp(argv[i], "--terminal")) onTerminal = std::atoi(argv[i + 1]) != 0;
  }
  fs::path start = fs::current_path();
  std::string pristine = fs::absolute(base + "/company").string() + "/";
  std::string work = fs::absolute(base + "/run").string() + "/";
  fs::remove_all(base);

  rt::term::Headless screen;
  zus::registerProgramFunctions();
  double t0 = nowMs();
  suite::createDemoCompany(pristine);
  fs::current_path(pristine);
  const Month payroll = payrollMonthOf(pristine);
  buildStaff(pristine, payroll, employees);
  fs::current_path(start);
  say("company of %d employees built in %.0f ms (payroll month %02d.%d)\n", employees,
      nowMs() - t0, payroll.month, payroll.year);
  std::optional<rt::term::TerminalSession> terminal;
  if (onTerminal) {
    holdReport = true;
    terminal.emplace();
  }
  auto endReport = [&] {
    terminal.reset();
    std::fputs(heldReport.c_str(), stderr);
    heldReport.clear();
  };

  double best = 0, bestCpu = 0;
  std::vector<std::string> results;
  for (int r = 0; r < runs; ++r) {
    fs::remove_all(work);
    fs::copy(pristine, work, fs::copy_options::recursive);
    fs::current_path(work);
    rt::context().memvars.clearAll();
    zus::registerProgramFunctions();
    std::vector<std::string> summary;
    int messages = 0;
    double cpu = 0;
    double ms = timedRun(summary, messages, cpu);
    rt::db::workAreas().closeAll();
    fs::current_path(start);
    if (ms < 0) {
      say("the run did not start\n");
      endReport();
      return 1;
    }
    if (r == 0 || ms < best) best = ms;
    if (r == 0 || cpu < bestCpu) bestCpu = cpu;
    say("run %d: %.0f ms (processor %.0f ms)\n", r + 1, ms, cpu);
    if (r == 0) {
      for (const std::string& l : summary) say("  %s\n", l.c_str());
      say("  messages: %d\n", messages);
    }
    std::vector<std::string> stored = storedResults(work);
    if (r > 0 && stored != results) {
      say("CHECK FAILED: run %d stored other results than run 1\n", r + 1);
      endReport();
      return 1;
    }
    results = std::move(stored);
  }
  say("best of %d: %.0f ms (processor %.0f ms) for %d employees; stored results digest %016llx\n",
      runs, best, bestCpu, employees, static_cast<unsigned long long>(digest(results)));
  endReport();
  if (!dumpFile.empty()) {
    std::ofstream out(dumpFile, std::ios::binary);
    for (const std::string& l : results) out << l << "\n";
  }
  fs::remove_all(base);
  return 0;
}
