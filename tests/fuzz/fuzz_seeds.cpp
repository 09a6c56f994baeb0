// Makes the fuzz targets' seed corpora: the demo company's own files (its tables, indexes, memo
// files and settings files) and journals of every kind as their writers write them.
//   fuzz_seeds OUT     fills OUT/<target>/ for each target
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "patch/backup_journal_line.h"
#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/table_functions.h"
#include "runtime/db/swap_journal.h"
#include "suite/demo/demo_company.h"
#include "suite/register.h"
#include "zus/register/save_journal.h"
#include "zus/transfer/payroll_journal.h"
#include "zus/transfer/payroll_run_journal.h"

namespace fs = std::filesystem;

namespace {

// The demo's files above this size are left out: the fuzzer mutates small inputs best.
constexpr uintmax_t kLargestSeed = 64 * 1024;

// A file that cannot be opened gives an empty string, since the stream iterator then ends at once.
std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the target's directory on first use, then replaces any earlier file of that name.
void put(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values, and
  // the lower-cased extension lets ".DBF" and ".dbf" land in the same corpus.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every call shares employee, record and marks; after is before plus change, e.g. 125000 + 50000 =
// 175000 for the "ZAS_CH" call and 75000 for its reversal.
zus::PayrollIntent call(const std::string& item, int64_t change) {
  zus::PayrollIntent i;
  i.nr = "   17";
  i.recno = 3;
  i.routine = "SAV_SKL";
  i.item = item;
  i.change = change;
  i.before = 125000;
  i.after = 125000 + change;
  i.marks = {true, "C", 1234.56, 14, "Z"};
  i.previous = {false, "", 0, 0, ""};
  i.benefit = {"C", "20240102", "20240115", "20240210"};
  return i;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "fuzz_seeds OUT\n";
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path work = out / "work";
  // The demo company is made into an emptied directory, which is removed at the end only when
  // every step succeeded.
  fs::remove_all(work);
  fs::create_directories(work);
  try {
    const fs::path demo = work / "demo";
    rt::registerStandardFunctions();
    rt::db::registerTableFunctions();
    suite::registerSuiteFunctions();
    suite::createDemoCompany(demo.string());
    // The running number keeps files of the same name from different subdirectories from replacing
    // each other in one corpus.
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(demo)) {
      if (!e.is_regular_file() || e.file_size() > kLargestSeed) continue;
      const std::string ext = lower(e.path().extension().string());
      const std::string name = std::to_string(++n) + "-" + e.path().filename().string();
      const std::string bytes = bytesOf(e.path());
      if (ext == ".dbf") put(out / "dbf_table", name, bytes);
      else if (ext == ".cdx") put(out / "cdx_index", name, bytes);
      else if (ext == ".fpt") put(out / "memo_file", name, std::string(1, '\0') + bytes);
      else if (ext == ".mem" || ext == ".zus") put(out / "memory_file", name, bytes);
    }

    zus::SaveIntent save;
    save.record = {"   17", 45300, 45290, "C", 11, true, false};
    save.likeBefore = 1;
    save.before = {10, 2, 0};
    save.after = {21, 2, 0};
    save.sickPayStart = 45200;
    save.lastSicknessEnd = 45300;
    const std::string savePath = (work / "ZAPIS.JRN").string();
    // Both journals go through one path, so each is copied into its corpus before the path is
    // written again.
    zus::SaveJournal::write(savePath, save);
    put(out / "save_journal", "save", bytesOf(savePath));
    save.deletion = true;
    save.sickPayStart.reset();
    save.lastSicknessEnd.reset();
    zus::SaveJournal::write(savePath, save);
    put(out / "save_journal", "deletion", bytesOf(savePath));

    const std::string payrollPath = (work / "PRZEKAZ.JRN").string();
    zus::PayrollJournal::write(payrollPath, call("ZAS_CH", 50000));
    put(out / "payroll_journal", "one", bytesOf(payrollPath));
    // The reversal undoes the first call's change, is marked for resending and has no after value.
    zus::PayrollIntent back = call("ZAS_CH", -50000);
    back.forResend = true;
    back.after.reset();
    const std::vector<zus::PayrollIntent> calls = {back, call("ZAS_OP", 7000)};
    zus::PayrollJournal::write(payrollPath, calls);
    const std::string two = bytesOf(payrollPath);
    put(out / "payroll_journal", "two", two);
    // The first half of the two-call journal stands for a journal cut off while being written.
    put(out / "payroll_journal", "cut", two.substr(0, two.size() / 2));
    std::string slot = zus::PayrollJournal::textOf(payrollPath, calls);
    // The slot is brought to exactly kSlotBytes bytes with zero bytes filling the rest, as the run
    // target expects; the cleared seed is all zeros.
    slot.resize(zus::PayrollRunJournal::kSlotBytes, '\0');
    put(out / "run_journal", "pending", slot);
    put(out / "run_journal", "cleared", std::string(zus::PayrollRunJournal::kSlotBytes, '\0'));

    // Three kinds of line: one not yet noted, one noted with size and time followed by its
    // returning note, and one with an empty third field.
    patch::BackupJournalLine line{"/firma/PLACE.DBF", "/firma/PLACE.CDX", "12", false, 0, 0, false};
    std::string lines = line.toText();
    line.noted = true;
    line.size = 40960;
    line.mtime = 1733990400123456789ull;
    lines += line.toText() + line.returningNote().toText();
    line = {"/firma/PLACE.DBF", "/firma/NOWY.DBF", "", false, 0, 0, false};
    lines += line.toText();
    put(out / "backup_journal", "lines", lines);

    const std::string table = (work / "t.dbf").string();
    // Each pair gives a temporary name and the final one, the same names the swap target creates
    // beside its table; only the journal at pathFor(table) is kept as the seed.
    rt::db::SwapJournal::begin(table, {{(work / "t.fpt.1.tmp").string(), (work / "t.fpt").string()},
                                       {(work / "t.dbf.1.tmp").string(), table}});
    put(out / "swap_journal", "pack", bytesOf(rt::db::SwapJournal::pathFor(table)));
  } catch (const rt::Error& e) {
    // Any rt::Error ends the run with status 1 and leaves the work directory in place.
    std::cerr << e.what() << "\n";
    return 1;
  }
  fs::remove_all(work);
  return 0;
}
