// What a power cut leaves of an update, followed through the file layer's syncs: a file is
// changed only once its copy and its journal line are on the disk, a copy goes back only once the
// journal says so, and when the journal goes everything the update wrote is on the disk.
#include <gmock/gmock.h>

#include <csignal>
#include <map>

#include "patch/backup_journal_line.h"
#include "run_end_fixture.h"
#include "synced_disk.h"
#include "tests/support/power_cut_disk.h"
#include "tests/support/scoped_functions.h"

namespace patchtest {
namespace {

using ::testing::IsEmpty;

class Durability : public RunEnd {
 protected:
  // The journal lines the disk keeps.
  std::vector<patch::BackupJournalLine> keptJournal(const SyncedDisk& disk) const {
    std::vector<patch::BackupJournalLine> lines;
    std::string text = disk.kept(journal()).value_or("");
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      if (auto line = patch::BackupJournalLine::parse(text.substr(start, end - start))) lines.push_back(*line);
    return lines;
  }
};

TEST_F(Durability, WhenTheJournalGoesEverythingTheUpdateWroteIsOnTheDisk) {
  // A version, a program copied into a directory the script makes (with an empty one in it) and
  // over an old one, a table converted with a new index, and a final copy.
  writeFile(src / "PROG.TXT", "program 2.0");
  writeFile(src / "NOWA.TXT", "nowy plik");
  writeFile(dst / "STARY.TXT", "stary program");
  SyncedDisk disk(dst);
  std::vector<std::string> unsynced;
  int commits = 0;
  patch::setStepHook([&](const std::string& step) {
    if (step == patch::kStepJournalRemoving && ++commits == 1) unsynced = disk.unsynced();
  });
  EXPECT_TRUE(runScript({"[wer]", "u_zm1=V.XPF|wersja|2.0", "blok={|| makedir(u_dst_path + 'NOWY'), makedir(u_dst_path + 'NOWY\\PUSTY') }",
                         "warunek={|| u_zm1 == '1.0' }", "[copy]", "PROG.TXT|NOWY\\PROG.TXT", "PROG.TXT|STARY.TXT",
                         "[dbase]", "dst_base=KADRY.DBF|k", "index=k|KADRY_NR.CDX|nr",
                         "rek_blok={|| k->kwota := k->kwota + 1, k->uwagi := replicate('nowa notatka ', 20) }",
                         "kon_copy=NOWA.TXT|NOWA.TXT", "-"}))
      << allMessages();
  EXPECT_EQ(commits, 1);
  EXPECT_THAT(unsynced, IsEmpty());
  EXPECT_EQ(readFile(dst / "NOWY" / "PROG.TXT"), "program 2.0");
}

TEST_F(Durability, AFileChangesOnlyOnceItsCopyAndJournalLineAreOnTheDiskAndGoesBackOnlyOnceNoted) {
  // The table is converted with a new index; the second group fails and everything goes back.
  // Every write into the system's files, and every rename over them, is checked against what the
  // disk keeps at that moment.
  std::map<std::string, std::string> before;
  for (const char* ext : {"dbf", "fpt", "cdx"}) before[fileOf(dst / "KADRY", ext).string()] = readFile(fileOf(dst / "KADRY", ext));
  SyncedDisk disk(dst);
  std::vector<std::string> faults;
  int changes = 0, returns = 0;
  bool restoring = false;
  test_support::ScopedFunctions standIn("T_WRACA", [&](rt::Args&) {
    restoring = true;
    return rt::Value::logical(false);
  });
  rt::db::File::setWriteFault([&](const std::string& path, uint64_t, size_t length) {
    if (fs::path(path).parent_path() != dst || path.ends_with(".tmp")) return 0;
    const patch::BackupJournalLine* named = nullptr;
    bool noted = false;
    auto lines = keptJournal(disk);
    for (const auto& line : lines) {
      if (line.path != path) continue;
      if (line.returning) noted = true;
      else named = &line;
    }
    if (restoring) {
      if (length > 0) return 0;  // a write through an area the restore closes: no longer the table's
      ++returns;
      if (!noted) faults.push_back("put back before the journal says so: " + path);
      return 0;
    }
    ++changes;
    if (!named) faults.push_back("changed before its journal line is on the disk: " + path);
    else if (!named->copy.empty() && disk.kept(dst / patch::kBackupDir / named->copy) != before[path])
      faults.push_back("changed before its copy is on the disk: " + path);
    return 0;
  });
  EXPECT_FALSE(runScript({"[dbase]", "dst_base=KADRY.DBF|k", "index=k|KADRY_NR.CDX|nr",
                          "rek_blok={|| k->kwota := k->kwota + 1, k->uwagi := 'zmieniona' }", "-",
                          "[dbase]", "dst_base=KADRY.DBF|k", "rek_pocz={|| t_wraca() }", "rek_blok={|| .t. }", "-"}));
  rt::db::File::setWriteFault({});
  EXPECT_THAT(faults, IsEmpty());
  EXPECT_GT(changes, 0);
  EXPECT_EQ(returns, 3);  // the table, its memo and its index renamed back
  EXPECT_EQ(amounts(dst / "KADRY"), "1/2/");
  EXPECT_FALSE(fs::exists(dst / "KADRY_NR.CDX"));
}

TEST_F(Durability, ARestoreKilledAfterPuttingBackOneTableFinishesAtTheNextStart) {
  // Two tables converted; the second group fails, and the restore is killed at the first rename
  // of the second table, after the three of the first.
  table(dst / "PLACE");
  int code = forkedRun({"[dbase]", "dst_base=PLACE.DBF|p", "dst_base=KADRY.DBF|k",
                        "rek_blok={|| k->kwota := 7, p->kwota := 7 }", "-",
                        "[dbase]", "dst_base=KADRY.DBF|k", "rek_pocz={|| t_wraca() }", "rek_blok={|| .t. }", "-"},
                       [&] {
                         rt::functions().add("T_WRACA", [&](rt::Args&) {
                           rt::db::File::setWriteFault([this, renames = 0](const std::string& path, uint64_t,
                                                                            size_t length) mutable {
                             if (length == 0 && fs::path(path).parent_path() == dst && ++renames == 4)
                               ::raise(SIGKILL);
                             return 0;
                           });
                           return rt::Value::logical(false);
                         });
                       });
  ASSERT_EQ(code, -SIGKILL);
  EXPECT_EQ(amounts(dst / "KADRY"), "1/2/");
  EXPECT_EQ(amounts(dst / "PLACE"), "7/2/");  // the loop walks KADRY: PLACE stays on its first record
  messages.clear();
  EXPECT_TRUE(runScript({"[koniec]"})) << allMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0][0], "Poprzednie uzupelnienie zostalo przerwane.") << allMessages();
  EXPECT_EQ(amounts(dst / "KADRY"), "1/2/");
  EXPECT_EQ(amounts(dst / "PLACE"), "1/2/");
  EXPECT_FALSE(fs::exists(dst / patch::kBackupDir));
}

TEST_F(Durability, ATableHalfPutBackThatAnotherProgramHoldsKeepsItsNotesForTheNextStart) {
  // A killed restore renamed the memo file's copy back and not yet the table's; at the restart
  // another program has the table open, so the journal is rewritten for the next start.
  std::string kadry = fileOf(dst / "KADRY", "dbf").string(), memo = fileOf(dst / "KADRY", "fpt").string();
  auto before = readFile(kadry);
  fs::create_directories(dst / patch::kBackupDir);
  fs::copy_file(kadry, dst / patch::kBackupDir / "1");
  writeFile(journal(), kadry + "\t" + kadry + "\t1\n" + kadry + "\t" + memo + "\t2\n" + kadry + "\t" + memo +
                           "\t2\t" + patch::kReturningMark + "\n");
  run("DBUSEAREA(.T., , '" + kadry + "', 'ZMIANA', .F.)");
  run("FIELDPUT(2, 50)");
  run("DBCLOSEAREA()");
  {
    rt::db::testing::Child holder([&](int toParent, int fromParent) {
      run("DBUSEAREA(.T., , '" + kadry + "', 'INNY', .T.)");
      rt::db::testing::sendLine(toParent, "h");
      rt::db::testing::readLineWithin(fromParent, std::chrono::seconds(30));
      return 0;
    });
    ASSERT_EQ(rt::db::testing::readLineWithin(holder.fromChild(), std::chrono::seconds(30)), "h");
    EXPECT_FALSE(runScript({"[koniec]"}));
    holder.send("r");
    EXPECT_EQ(holder.wait(), 0);
  }
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].back(), "Zamknij programy systemu i uruchom uzupelnienie ponownie.") << allMessages();
  messages.clear();
  EXPECT_TRUE(runScript({"[koniec]"})) << allMessages();
  EXPECT_EQ(readFile(kadry), before);
  EXPECT_FALSE(fs::exists(dst / patch::kBackupDir));
}

TEST_F(Durability, APowerCutLeavesTheUpdateWhollyInOrWhollyOut) {
  // Wherever the power goes, the restart leaves the program and the tables as before or as after
  // (the version file, synced outside the file layer, is not followed here).
  const std::string convert = "rek_blok={|| k->kwota := k->kwota + 1 }";
  const struct {
    const char* what;
    std::vector<std::string> script;
    std::string after;  // the program, KADRY and PLACE once the update is in
  } cases[] = {
      {"a table converted with a new index",
       {"[dbase]", "dst_base=KADRY.DBF|k", "index=k|KADRY_NR.CDX|nr", convert, "-"},
       "program 1.0 2/3/ 1/2/"},
      {"a program copied over the old one before a group",
       {"[copy]", "PROG.TXT|PROG.TXT", "[dbase]", "dst_base=KADRY.DBF|k", convert, "-"},
       "program 2.0 2/3/ 1/2/"},
      {"a group ending with a final copy, then another group",
       {"[dbase]", "dst_base=KADRY.DBF|k", convert, "kon_copy=PROG.TXT|PROG.TXT", "-",
        "[dbase]", "dst_base=PLACE.DBF|p", "rek_blok={|| p->kwota := p->kwota + 1 }", "-"},
       "program 2.0 2/3/ 2/3/"},
  };
  writeFile(src / "PROG.TXT", "program 2.0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    table(dst / "PLACE");
    writeFile(dst / "PROG.TXT", "program 1.0");
    auto state = [&] { return readFile(dst / "PROG.TXT") + " " + amounts(dst / "KADRY") + " " + amounts(dst / "PLACE"); };
    test_support::PowerCutDisk disk(dst.string());
    ASSERT_TRUE(runScript(c.script)) << allMessages();
    disk.stop();
    ASSERT_EQ(state(), c.after);
    size_t states = 0;
    disk.forEachState([&](const test_support::PowerCutState& s) {
      SCOPED_TRACE(s.what);
      ++states;
      s.writeTo(dst.string());
      messages.clear();
      EXPECT_TRUE(runScript({"[koniec]"})) << allMessages();
      const std::string now = state();
      EXPECT_TRUE(now == "program 1.0 1/2/ 1/2/" || now == c.after) << now;
    });
    EXPECT_GT(states, 2u);
  }
}

// A journal line whose path holds a control byte is damaged: cut at a NUL by the system call, it
// would put a copy back into a file no line names.
TEST_F(Durability, AJournalLineWithAControlByteInAPathPutsNothingBack) {
  std::string kadry = fileOf(dst / "KADRY", "dbf").string();
  const auto before = readFile(kadry);
  fs::create_directories(dst / patch::kBackupDir);
  writeFile((dst / patch::kBackupDir / "1").string(), "a copy of another file");
  const std::string lines[] = {
      kadry + "\t" + kadry + std::string(1, '\0') + ".kopia\t1\n",
      kadry + "\t" + kadry + "\x01\t1\n",
      kadry + "\x7f\t" + kadry + "\t1\n",
      kadry + std::string(1, '\0') + "x\t" + kadry + "\t1\t" + patch::kReturningMark + "\n",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    writeFile(journal(), line);
    messages.clear();
    EXPECT_FALSE(runScript({"[koniec]"}));
    EXPECT_THAT(allMessages(), ::testing::HasSubstr("zawiera bledny wiersz")) << allMessages();
    EXPECT_EQ(allMessages().find_first_of(std::string("\0\x01\x7f", 3)), std::string::npos);  // shown as '?'
    EXPECT_EQ(readFile(kadry), before);
  }
}

}  // namespace
}  // namespace patchtest
