// A failed sync of a file or a directory the update relies on fails the update, which puts back
// every file it set aside and says which file it could not write.
#include <gmock/gmock.h>

#include "run_end_fixture.h"
#include "tests/runtime/db/helpers/fault_points.h"

namespace patchtest {
namespace {

using rt::db::File;

class FailedSync : public RunEnd {
 protected:
  void SetUp() override {
    RunEnd::SetUp();
    table(src / "KADRY_N");
    run("DBUSEAREA(.T., , '" + (src / "KADRY_N").string() + "', 'PUSTA', .F.)");
    run("DBGOTOP()");
    while (!run("EOF()").logicalOr(true)) { run("DBDELETE()"); run("DBSKIP()"); }
    run("__DBPACK()");
    run("DBCLOSEAREA()");
  }
  const std::vector<std::string> migration = {
      "[wer]", "u_zm1=V.XPF|wersja|2.0", "warunek={|| u_zm1 == '1.0' }",
      "[dbase]", "src_base=KADRY_N.DBF|n", "dst_base=KADRY.DBF|k",
      "rek_blok={|| n->(dbappend()), n->nr := k->nr, n->kwota := k->kwota + 1, n->uwagi := k->uwagi }",
      "kon_copy=KADRY_N.DBF|KADRY.DBF", "kon_copy=KADRY_N.FPT|KADRY.FPT", "kon_copy=KADRY_N.CDX|KADRY.CDX", "-"};
};

TEST_F(FailedSync, Probe) {
  {
    rt::db::testing::SeamProbe probe;
    EXPECT_TRUE(runScript(migration)) << allMessages();
    for (auto& p : probe.points()) std::printf("%s\n", p.c_str());
  }
  EXPECT_EQ(amounts(dst / "KADRY"), "2/3/");
  EXPECT_EQ(version(), "2.0");
}

TEST_F(FailedSync, FailFpt) {
  bool done;
  {
    rt::db::testing::SeamProbe probe([](const File::Point& p) { return p.call == File::Call::Sync && p.path.ends_with("KADRY_N.fpt"); }, 1);
    done = runScript(migration);
  }
  std::printf("done=%d\n%s\n", done, allMessages().c_str());
  std::printf("%s %s\n", amounts(dst / "KADRY").c_str(), version().c_str());
}

}  // namespace
}  // namespace patchtest
