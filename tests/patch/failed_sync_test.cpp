// A failed sync of a file or a directory the update relies on fails the update, which puts back
// every file it set aside and names the file it could not write; a failed sync of a restore keeps
// the journal, so that the next start puts the files back once more.
#include <gmock/gmock.h>

#include <map>

#include "run_end_fixture.h"
#include "tests/runtime/db/helpers/fault_points.h"

namespace patchtest {
namespace {

using rt::db::File;
using rt::db::testing::SeamProbe;

class FailedSync : public RunEnd {
 protected:
  void SetUp() override {
    RunEnd::SetUp();
    fresh();
  }
  // The installed system at 1.0, and the update's new table KADRY_N: KADRY's structure, empty.
  void fresh() {
    RunEnd::fresh();
    for (const char* ext : {"dbf", "fpt", "cdx"}) fs::remove(fileOf(src / "KADRY_N", ext));
    table(src / "KADRY_N");
    run("DBUSEAREA(.T., , '" + (src / "KADRY_N").string() + "', 'PUSTA', .F.)");
    run("__DBZAP()");
    run("DBCLOSEAREA()");
  }
  // Every file under the system and the update directories with the digest of its bytes, the
  // installer's lock file and backup directory left out.
  std::map<std::string, size_t> files() const {
    std::map<std::string, size_t> all;
    for (const fs::path& dir : {dst, src})
      for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != "UZUP_KOP.LCK" && e.path().parent_path().filename() != patch::kBackupDir)
          all[e.path().string()] = std::hash<std::string>()(readFile(e.path()));
    return all;
  }
  // The update fills KADRY_N from KADRY (a new memo and index entry for each record) and copies
  // it over KADRY.
  const std::vector<std::string> migration = {
      "[wer]", "u_zm1=V.XPF|wersja|2.0", "warunek={|| u_zm1 == '1.0' }",
      "[dbase]", "src_base=KADRY_N.DBF|n", "dst_base=KADRY.DBF|k",
      "rek_blok={|| n->(dbappend()), n->nr := k->nr, n->kwota := k->kwota + 1, n->uwagi := 'nowa ' + k->uwagi }",
      "kon_copy=KADRY_N.DBF|KADRY.DBF", "kon_copy=KADRY_N.FPT|KADRY.FPT", "kon_copy=KADRY_N.CDX|KADRY.CDX", "-"};
};

TEST_F(FailedSync, AFailedSyncOfAGroupsTableMemoOrIndexFailsTheUpdate) {
  ASSERT_TRUE(runScript(migration)) << allMessages();
  ASSERT_EQ(amounts(dst / "KADRY") + version(), "2/3/2.0");
  // The sync of each file as the group closes its tables (the index's first one set its standing
  // witness before the first append).
  const struct {
    const char* file;
    int sync;
  } cases[] = {{"KADRY_N.dbf", 1}, {"KADRY_N.fpt", 1}, {"KADRY_N.cdx", 2}};
  for (const auto& c : cases) {
    const std::string file = c.file;
    SCOPED_TRACE(file);
    fresh();
    const auto before = files();
    messages.clear();
    bool installed = true;
    {
      SeamProbe probe([file](const File::Point& p) { return p.call == File::Call::Sync && p.path.ends_with(file); }, c.sync);
      installed = runScript(migration);
      ASSERT_TRUE(probe.failed());
    }
    EXPECT_FALSE(installed);
    EXPECT_THAT(allMessages(), ::testing::HasSubstr("Blad przy zamykaniu baz")) << allMessages();
    EXPECT_THAT(allMessages(), ::testing::HasSubstr((src / file).string())) << allMessages();
    EXPECT_EQ(files(), before);
    EXPECT_EQ(amounts(dst / "KADRY") + version(), "1/2/1.0");
    EXPECT_FALSE(fs::exists(dst / patch::kBackupDir));
  }
}

TEST_F(FailedSync, EachSyncOfTheUpdateFailingInTurnLeavesTheOldSystemWholeAndNamesTheFile) {
  auto syncs = [](const File::Point& p) { return p.call == File::Call::Sync || p.call == File::Call::SyncDirectory; };
  size_t total = 0;
  {
    SeamProbe probe(syncs);
    ASSERT_TRUE(runScript(migration)) << allMessages();
    total = probe.points().size();
  }
  ASSERT_GT(total, 20u);
  for (size_t k = 1; k <= total; ++k) {
    fresh();
    const auto before = files();
    messages.clear();
    bool committing = false, failedCommitting = false, failedUnreported = false, versionRenamed = false;
    std::string failed = "(not reached)";
    patch::setStepHook([&](const std::string& step) { committing |= step == patch::kStepJournalRemoving; });
    File::setFault([&, seen = size_t(0)](const File::Point& p) mutable {
      const bool afterVersionRename = versionRenamed;
      versionRenamed = p.call == File::Call::Rename && p.path.ends_with("V.XPF");
      if (!syncs(p) || ++seen != k) return 0;
      failed = rt::db::testing::describe(p);
      failedCommitting = committing;  // the journal is being removed: the update's commit
      // The memory file's own sync of its directory, which it leaves unsaid: the run's end syncs
      // that directory again before the journal goes.
      failedUnreported = afterVersionRename;
      return EIO;
    });
    const bool installed = runScript(migration);
    File::setFault({});
    patch::setStepHook({});
    const std::string where = "sync " + std::to_string(k) + " of " + std::to_string(total) + ": " + failed + " -> " + allMessages();
    if (failedCommitting || failedUnreported) {
      // The update is in. After the journal's removal its copies stay (a power cut that kept the
      // journal finds them and undoes the update whole); the memory file's directory is synced
      // again at the commit.
      EXPECT_TRUE(installed) << where;
      EXPECT_EQ(amounts(dst / "KADRY") + version(), "2/3/2.0") << where;
    } else {
      EXPECT_FALSE(installed) << where;
      EXPECT_EQ(files(), before) << where;
      const std::string file = failed.substr(failed.find(' ') + 1);
      if (!file.starts_with(".zefmem_")) {  // a memory file's temporary: the memory file is named
        EXPECT_NE(allMessages().find(file), std::string::npos) << where;
      }
      EXPECT_NE(allMessages().find(patch::causeText(EIO)), std::string::npos) << where;
    }
    const std::string after = amounts(dst / "KADRY") + version();
    messages.clear();
    EXPECT_TRUE(runScript({"[koniec]"})) << where << " / restart: " << allMessages();
    EXPECT_EQ(amounts(dst / "KADRY") + version(), after) << where;
    EXPECT_FALSE(fs::exists(dst / patch::kBackupDir)) << where;
  }
}

TEST_F(FailedSync, AFailedDirectorySyncOfARestoreKeepsTheJournalForTheNextStart) {
  // The second group fails; as its restore puts KADRY back, the sync of KADRY's directory fails.
  const auto before = files();
  auto failDirectorySyncs = [dir = dst.string()] {
    File::setFault([dir](const File::Point& p) {
      return p.call == File::Call::SyncDirectory && fs::path(p.path) == fs::path(dir) ? EIO : 0;
    });
  };
  rt::functions().add("T_WRACA", [&](rt::Args&) {
    failDirectorySyncs();
    return rt::Value::logical(false);
  });
  EXPECT_FALSE(runScript({"[dbase]", "dst_base=KADRY.DBF|k", "rek_blok={|| k->kwota := k->kwota + 1 }", "-",
                          "[dbase]", "dst_base=KADRY.DBF|k", "rek_pocz={|| t_wraca() }", "rek_blok={|| .t. }", "-"}));
  File::setFault({});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), (std::vector<std::string>{"Nie mozna przywrocic plikow sprzed uzupelnienia",
                                                       patch::pathLine(fileOf(dst / "KADRY", "dbf").string()),
                                                       "  " + patch::causeText(EIO),
                                                       "Zostana przywrocone przy nastepnym uruchomieniu uzupelnienia."}))
      << allMessages();
  EXPECT_TRUE(fs::exists(journal()));
  EXPECT_EQ(amounts(dst / "KADRY"), "1/2/");  // renamed back; not yet known to stand on the disk
  // The next start finds the table back (its copies gone, noted as going back), and forgets it
  // only once the directory's sync goes through.
  failDirectorySyncs();
  messages.clear();
  EXPECT_FALSE(runScript({"[koniec]"}));
  File::setFault({});
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], (std::vector<std::string>{"Nie mozna przywrocic plikow sprzed przerwanego uzupelnienia",
                                                   patch::pathLine(fileOf(dst / "KADRY", "dbf").string()),
                                                   "  " + patch::causeText(EIO),
                                                   "Usun przyczyne i uruchom uzupelnienie ponownie."}))
      << allMessages();
  EXPECT_TRUE(fs::exists(journal()));
  messages.clear();
  EXPECT_TRUE(runScript({"[koniec]"})) << allMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0][0], "Poprzednie uzupelnienie zostalo przerwane.") << allMessages();
  EXPECT_EQ(files(), before);
  EXPECT_FALSE(fs::exists(dst / patch::kBackupDir));
}

}  // namespace
}  // namespace patchtest
