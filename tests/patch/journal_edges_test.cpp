// What the installer's journal is given at its edges: a name it cannot hold (a control byte) is
// refused before its file is touched, a file dated before 1970 is noted so that a restart reads
// it back, and a failed update takes back the files it had copied.
#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <map>

#include "patch/company_list.h"
#include "run_end_fixture.h"

namespace patchtest {
namespace {

class JournalEdges : public RunEnd {
 protected:
  // Every name under `dir` with the bytes of its file (a directory with none), the lock file of
  // the installer left out: the system as the user finds it.
  static std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string rel = e.path().lexically_relative(dir).string();
      if (rel == "UZUP_KOP.LCK") continue;
      names[rel] = e.is_directory() ? "/" : readFile(e.path());
    }
    return names;
  }
  // The files of the table `t` dated in 1969.
  static void datedBefore1970(const fs::path& t) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {-86400 * 100, 5}};
    for (const char* ext : {"dbf", "fpt", "cdx"}) ::utimensat(AT_FDCWD, fileOf(t, ext).c_str(), times, 0);
  }
  // The company list naming one company, `name`, with a table KADRY in its directory.
  void oneCompany(const std::string& name) {
    const std::string list = (dst / "PRZEDS").string();
    run("DBCREATE('" + list + "', {{'PRZEDS','C',4,0}})");
    run("DBUSEAREA(.T., , '" + list + "', 'PRZ_MAKE', .F.)");
    run("DBAPPEND()");
    run("FIELDPUT(1, " + name + ")");
    run("DBCLOSEAREA()");
  }
};

TEST_F(JournalEdges, NamesTheJournalCannotHoldTimesBefore1970AndCopiesOfAFailedUpdate) {
  const struct Case {
    const char* what;
    std::string system, update;     // the names of the two directories
    std::function<void()> prepare;  // on the fresh system
    std::vector<std::string> tail;  // after the update of the version and of KADRY
    bool killed;                    // the run is killed in its last group and started again
    std::string message;            // in the messages of a run not killed
    bool refusedAtStart;            // before the system is locked
  } cases[] = {
      {"a tab in the system's directory", "z\tef", "upd", [] {}, {}, false,
       "Nazwa katalogu zawiera znak sterujacy", true},
      {"a line end in the update's directory", "zef", "u\npd", [] {}, {}, false,
       "Nazwa katalogu zawiera znak sterujacy", true},
      {"a tab in a table's name", "zef", "upd", [&] { table(dst / "KA\tDRY"); },
       {"[dbase]", "dst_base=KA\tDRY.DBF|t", "rek_blok={|| t->kwota := 5 }", "-"}, false,
       "Nazwa pliku zawiera znak sterujacy", false},
      {"a tab in a copy's name", "zef", "upd", [] {}, {"[copy]", "PROG.TXT|PROG\tB.TXT"}, false,
       "Nazwa pliku zawiera znak sterujacy", false},
      {"a tab in a company's name", "zef", "upd",
       [&] {
         oneCompany("'A' + chr(9) + 'B'");
         writeFile(dst / "PRZEDS" / "A\tB" / patch::kCompanyMarker, "");
         table(dst / "PRZEDS" / "A\tB" / "KADRY");
       },
       {"[dbase]", "STATUS=+PRZEDS", "dst_base=KADRY.DBF|k|przeds", "rek_blok={|| k->kwota := 5 }", "-"}, false,
       "Niedozwolona nazwa firmy", false},
      {"a table dated before 1970, the run killed in a later group", "zef", "upd", [&] { datedBefore1970(dst / "KADRY"); },
       {"[dbase]", "dst_base=KADRY.DBF|k", "rek_pocz={|| t_zabij() }", "rek_blok={|| .t. }", "-"}, true, "", false},
      {"a copy outside the system (not set aside), the run killed in a later group", "zef", "upd", [] {},
       {"[copy]", "PROG.TXT|*" + (root / "poza.txt").string(), "[dbase]", "dst_base=KADRY.DBF|k",
        "rek_pocz={|| t_zabij() }", "rek_blok={|| .t. }", "-"},
       true, "", false},
      {"copies made before a group that fails", "zef", "upd", [] {},
       {"[copy]", "PROG.TXT|PROG.TXT", "PROG.TXT|NOWY.TXT", "[dbase]", "dst_base=KADRY.DBF|k",
        "rek_pocz={|| .f. }", "rek_blok={|| .t. }", "-"},
       false, "Uzupelnienie nie zostalo zainstalowane", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    src = root / c.update;
    dst = root / c.system;
    fs::create_directories(src);
    writeFile(src / "PROG.TXT", "program 2.0");
    fresh();
    writeFile(dst / "PROG.TXT", "program 1.0");
    c.prepare();
    const auto before = snapshot(dst);
    std::vector<std::string> script = update;
    script.insert(script.end(), c.tail.begin(), c.tail.end());
    messages.clear();
    if (c.killed) {
      const int code = forkedRun(script, [] {
        rt::functions().add("T_ZABIJ", [](rt::Args&) {
          ::raise(SIGKILL);
          return rt::Value();
        });
      });
      ASSERT_EQ(code, -SIGKILL);
      EXPECT_TRUE(runScript({"[koniec]"})) << allMessages();
    } else {
      EXPECT_FALSE(runScript(script));
      EXPECT_NE(allMessages().find(c.message), std::string::npos) << allMessages();
    }
    for (const auto& m : messages)
      for (const std::string& line : m) EXPECT_EQ(line.find_first_of("\t\n"), std::string::npos) << line;
    EXPECT_EQ(snapshot(dst), before);
    EXPECT_EQ(fs::exists(dst / "UZUP_KOP.LCK"), !c.refusedAtStart);
  }
}

}  // namespace
}  // namespace patchtest
