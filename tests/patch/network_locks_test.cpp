// The installer over a network file system, which grants an exclusive flock only through a
// descriptor open for writing and none on a directory: its holds of tables still work.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "patch/system_lock.h"
#include "patch/table_hold.h"
#include "runtime/db/lock_scheme.h"
#include "run_end_fixture.h"

namespace patchtest {
namespace {

class NetworkLocks : public RunEnd {
 protected:
  void SetUp() override {
    RunEnd::SetUp();
    onNetwork();
  }
};

TEST_F(NetworkLocks, ATableIsHeldForARestoreAndForACopyOverIt) {
  {
    patch::TableHold hold(fileOf(dst / "KADRY", "dbf").string());
    EXPECT_TRUE(hold.held());
  }
  // Converted, then put back when the second group fails: the restore holds the table itself.
  EXPECT_FALSE(runScript({"[dbase]", "dst_base=KADRY.DBF|k", "rek_blok={|| k->kwota := 7 }", "-",
                          "[dbase]", "src_base=BRAK.DBF|b", "-"}));
  EXPECT_EQ(amounts(dst / "KADRY"), "1/2/");
  EXPECT_EQ(allMessages().find("uzywana"), std::string::npos) << allMessages();
  // A file of the table copied over under its hold.
  writeFile(src / "OPIS.TXT", "opis tabeli");
  messages.clear();
  EXPECT_TRUE(runScript({"[copy]", "OPIS.TXT|KADRY.TXT"})) << allMessages();
  EXPECT_EQ(readFile(dst / "KADRY.TXT"), "opis tabeli");
}

// The hold is the exclusive opening's lock: the open lock's byte write-locked, which is all that
// another workstation meets over a network.
TEST_F(NetworkLocks, AHeldTableKeepsOutAnOpeningByItsOpenLocksByte) {
  const std::string table = fileOf(dst / "KADRY", "dbf").string();
  patch::TableHold hold(table);
  ASSERT_TRUE(hold.held());
  const int fd = ::open(table.c_str(), O_RDWR | O_CLOEXEC);
  struct flock read{};
  read.l_type = F_RDLCK;
  read.l_whence = SEEK_SET;
  read.l_start = off_t(rt::db::kOpenLock.offset);
  read.l_len = off_t(rt::db::kOpenLock.length);
  EXPECT_NE(::fcntl(fd, F_OFD_SETLK, &read), 0);
  ::close(fd);
}

TEST_F(NetworkLocks, AnInstallerThatCannotLockTheSystemTouchesNothingAndNamesTheLockFile) {
  // No directory can be locked here: the lock file alone holds the system, so a lock file that
  // cannot be opened for writing (a directory in its place), or a lock refused by the file system,
  // ends the run.
  const fs::path lockFile = dst / patch::kLockFile;
  const struct {
    const char* what;
    std::function<void()> cause;
    const char* shown;
  } cases[] = {
      {"not writable", [&] { fs::create_directories(lockFile); }, "to jest katalog"},
      {"no byte-range locks",
       [] { rt::db::File::setRangeLockFault([](const rt::db::File&, uint64_t, uint64_t) { return ENOLCK; }); },
       "system plikow nie przyjmuje blokad"},
  };
  for (const auto& c : cases) {
    fresh();
    fs::remove_all(lockFile);
    c.cause();
    messages.clear();
    EXPECT_FALSE(runScript(update)) << c.what;
    rt::db::File::setRangeLockFault({});
    ASSERT_FALSE(messages.empty()) << c.what;
    EXPECT_EQ(messages[0], (std::vector<std::string>{"Nie mozna zalozyc blokady systemu na pliku",
                                                     patch::pathLine(lockFile.string()), c.shown,
                                                     "Uzupelnienie nie zostalo zainstalowane."}))
        << c.what;
    EXPECT_EQ(amounts(dst / "KADRY"), "1/2/") << c.what;
    EXPECT_EQ(version(), "1.0") << c.what;
    EXPECT_FALSE(fs::exists(dst / patch::kBackupDir)) << c.what;
  }
  // Made by the first run, the lock file is open for writing to every user's installer.
  fs::remove_all(lockFile);
  { patch::SystemLock lock(dst.string()); }
  struct stat st;
  ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
}

}  // namespace
}  // namespace patchtest
