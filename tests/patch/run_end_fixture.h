// Fixture of the tests of a run's end and of a restart: an installed system with the table KADRY
// (a memo file and a structural index) and a version file, the update that converts it, and
// installers run in forked children.
#pragma once

#include <cerrno>
#include <functional>

#include "patch/file_backup.h"
#include "patch/run_steps.h"
#include "patch_fixture.h"
#include "runtime/core/file_names.h"
#include "runtime/db/file.h"
#include "runtime/memfile/memfile.h"
#include "tests/runtime/db/helpers/child_process.h"

namespace patchtest {

class RunEnd : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    fresh();
  }
  // The installed system: the table KADRY and the version file at 1.0.
  void fresh() {
    fs::remove_all(dst);
    fs::create_directories(dst);
    table(dst / "KADRY");
    rt::mem::writeFile((dst / "V.XPF").string(), {{"WERSJA", rt::Value::text("1.0")}});
  }
  // A file of a table by its extension, in the letter case the table layer gave it.
  static fs::path fileOf(const fs::path& t, const std::string& ext) { return rt::mapPath(t.string() + "." + ext); }
  void TearDown() override {
    patch::setStepHook({});
    rt::db::File::setWriteFault({});
    rt::db::File::setFlockFault({});
    InstallerTest::TearDown();
  }

  // A table with a memo file and a structural index: amounts 1 and 2.
  void table(const fs::path& t) {
    fs::create_directories(t.parent_path());
    run("DBCREATE('" + t.string() + "', {{'NR','C',5,0},{'KWOTA','N',10,2},{'UWAGI','M',10,0}})");
    run("DBUSEAREA(.T., , '" + t.string() + "', 'MAKE', .F.)");
    for (int i = 1; i <= 2; ++i) {
      run("DBAPPEND()");
      run("FIELDPUT(1, '    " + std::to_string(i) + "')");
      run("FIELDPUT(2, " + std::to_string(i) + ")");
      run("FIELDPUT(3, 'notatka')");
    }
    run("ORDCREATE(, 'NR', 'nr')");
    run("DBCLOSEAREA()");
  }
  // The amounts of a table, "1/2/".
  std::string amounts(const fs::path& t) {
    run("DBUSEAREA(.T., , '" + t.string() + "', 'SPR', .T.)");
    std::string s;
    for (run("DBGOTOP()"); !run("EOF()").logicalOr(true); run("DBSKIP()"))
      s += std::to_string(int(run("KWOTA").num())) + "/";
    run("DBCLOSEAREA()");
    return s;
  }
  std::string version() {
    for (const auto& v : rt::mem::readFile((dst / "V.XPF").string()))
      if (v.name == "WERSJA") return v.value.str();
    return "";
  }
  // Runs the script in a forked installer; `inChild` prepares it. Returns its exit code, minus
  // the signal when it was killed.
  int forkedRun(const std::vector<std::string>& script, const std::function<void()>& inChild) {
    rt::db::testing::Child child([&](int, int) {
      inChild();
      return runScript(script) ? 0 : 1;
    });
    return child.wait();
  }
  // From now on this process's flocks are refused as a network file system refuses them: an
  // exclusive one through a descriptor opened for reading (a directory's among them).
  static void onNetwork() {
    rt::db::File::setFlockFault([](const rt::db::File& f, bool exclusive) { return exclusive && f.readOnly() ? EBADF : 0; });
  }
  // The script's t_pelny() makes every later write under `prefix` fail as on a full disk.
  void fullDiskOnCall(const std::string& prefix) {
    rt::functions().add("T_PELNY", [prefix](rt::Args&) {
      rt::db::File::setWriteFault([prefix](const std::string& path, uint64_t, size_t length) {
        return length > 0 && path.rfind(prefix, 0) == 0 ? ENOSPC : 0;  // a rename needs no room
      });
      return rt::Value::logical(true);
    });
  }

  // A child standing for another program: once told, it opens table `t` shared, answers "o" and
  // holds the table until told again.
  std::function<int(int, int)> holdsWhenTold(const fs::path& t) {
    return [this, t](int toParent, int fromParent) {
      rt::db::testing::readLineFrom(fromParent);
      run("DBUSEAREA(.T., , '" + t.string() + "', 'INNY', .T.)");
      rt::db::testing::sendLine(toParent, "o");
      rt::db::testing::readLineFrom(fromParent);
      return 0;
    };
  }
  // The script's t_otworz() has the holder open its table, and goes on once it has.
  static void openedOnCall(rt::db::testing::Child& holder) {
    rt::functions().add("T_OTWORZ", [&holder](rt::Args&) {
      holder.send("o");
      holder.readLine();
      return rt::Value::logical(true);
    });
  }

  // Version 1.0 to 2.0 with every amount one higher.
  const std::vector<std::string> update = {"[wer]", "u_zm1=V.XPF|wersja|2.0", "warunek={|| u_zm1 == '1.0' }",
                                           "[dbase]", "dst_base=KADRY.DBF|k",
                                           "rek_blok={|| k->kwota := k->kwota + 1 }", "-"};
  const fs::path journal() const { return dst / patch::kBackupDir / patch::kJournalFile; }
};

}  // namespace patchtest
