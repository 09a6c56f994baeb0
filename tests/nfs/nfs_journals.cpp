// Whether the programs see at once a journal another workstation has just written, where the
// client caches a name's absence: a killed save's journal (of a save and of a deletion), a
// pending payroll call and an installer's backup journal, each written through mount A after
// mount B looked for it.
//
//   nfs_journals DIR_A DIR_B   one company directory through two mounts
//
// Prints a line for each journal: what a stat of its name on B says, then what the functions that
// decide on it say (SaveJournal::read and journalLeft of the register, payrollCallPending of the
// transfer, FileBackup::recoverUnfinished of the installer). Exit 1 when a function misses a
// journal.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "patch/file_backup.h"
#include "runtime/core/error.h"
#include "runtime/core/functions.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/file.h"
#include "runtime/db/work_areas.h"
#include "zus/register/form_save.h"
#include "zus/register/save_journal.h"
#include "zus/transfer/payroll_journal.h"
#include "zus/transfer/to_payroll_pending.h"

namespace {

int missed = 0;

const char* said(bool found) { return found ? "finds it" : "misses it"; }

// B looks for the journal's name, as a workstation does whenever it opens the employee; A writes
// the journal; then B asks the stat and the function. Each function has a journal of its own: a
// function that lists the directory makes B know every name in it.
void seenOnB(const char* kind, const char* function, const std::string& onB, const std::function<void()>& writeOnA,
             const std::function<bool()> asked) {
  if (rt::db::File::exists(onB)) throw std::runtime_error(onB + " there before");
  writeOnA();
  const bool byStat = rt::db::File::exists(onB);
  const bool byFunction = asked();
  if (!byFunction) ++missed;
  std::printf("%s: stat %s, %s %s\n", kind, said(byStat), function, said(byFunction));
}

void registerJournal(const std::string& dirA, const std::string& dirB, const std::string& nr, bool deletion,
                     bool byRead) {
  const std::string onB = zus::SaveJournal::pathFor(dirB, nr);
  const auto write = [&] {
    zus::SaveIntent intent;
    intent.record.nr = nr;
    intent.deletion = deletion;
    zus::SaveJournal::write(zus::SaveJournal::pathFor(dirA, nr), intent);
  };
  const char* kind = deletion ? "deletion" : "save";
  if (byRead) seenOnB(kind, "SaveJournal::read", onB, write, [&] { return zus::SaveJournal::read(onB).has_value(); });
  else seenOnB(kind, "journalLeft", onB, write, [&] { return zus::journalLeft(nr, ""); });
}

void payrollCall(const std::string& dirA, const std::string& dirB, const std::string& nr) {
  const auto write = [&] {
    zus::PayrollIntent intent;
    intent.nr = nr;
    intent.recno = 1;
    intent.routine = "SAV_SKL";
    intent.item = "PLACA_01";
    intent.change = 50000;
    intent.before = 0;
    intent.after = 50000;
    intent.marks = {true, "Z01", 500, 10, "D005  03"};
    intent.previous = {false, "   ", 0, 0, "      "};
    intent.benefit = {"Z01", "20260110", "20260119", "20260210"};
    zus::PayrollJournal::write(zus::PayrollJournal::pathFor(dirA, nr), intent);
  };
  seenOnB("payroll call", "payrollCallPending", zus::PayrollJournal::pathFor(dirB, nr), write,
          [&] { return zus::payrollCallPending(nr); });
}

// The installer's start: a backup journal left by a run killed on A (here one whose line the
// installer refuses, so that nothing is put back) is found, not taken for absent with its copies
// removed.
void installerJournal(const std::string& dirA, const std::string& dirB) {
  const std::string backupA = dirA + "/" + patch::kBackupDir, backupB = dirB + "/" + patch::kBackupDir;
  std::filesystem::create_directories(backupA);
  const auto write = [&] { rt::db::File::create(patch::FileBackup::journalName(backupA)).writeExact(0, "?\n", 2); };
  seenOnB("installer's backup", "recoverUnfinished", patch::FileBackup::journalName(backupB), write, [&] {
    const patch::FileBackup::Recovery r = patch::FileBackup::recoverUnfinished(backupB, dirB);
    return !r.badLine.empty() && rt::db::File::listed(patch::FileBackup::journalName(backupA));
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: nfs_journals DIR_A DIR_B\n");
    return 64;
  }
  const std::string dirA = argv[1], dirB = argv[2];
  try {
    rt::registerStandardFunctions();
    rt::functions().add("KOM3", [](rt::Args&) { return rt::Value(); });  // the clerk's message box
    rt::db::DbfTable::create(dirA + "/NIEOBEC.dbf", {{"NR_PRAC", 'C', 5, 0}});
    rt::db::UseOptions register_;
    register_.shared = true;
    register_.alias = "nieobec";
    rt::db::workAreas().use(dirB + "/NIEOBEC.dbf", register_);
    registerJournal(dirA, dirB, "    8", false, true);
    registerJournal(dirA, dirB, "    9", false, false);
    registerJournal(dirA, dirB, "   10", true, true);
    registerJournal(dirA, dirB, "   11", true, false);
    payrollCall(dirA, dirB, "   12");
    installerJournal(dirA, dirB);
    rt::db::workAreas().closeAll();
  } catch (const std::exception& e) {
    std::printf("FAIL: %s\n", e.what());
    return 2;
  }
  return missed ? 1 : 0;
}
