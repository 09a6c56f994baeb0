// The installer over a network file system, which grants an exclusive flock only through a
// descriptor open for writing and none on a directory: its holds of tables still work.
#include "patch/table_hold.h"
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

}  // namespace
}  // namespace patchtest
