// Beside a writer of the other engine (Harbour's DBFCDX, built by hbmk2 from HBMK2 or the PATH; the
// test is skipped without one): the writer opens the table shared before our shared REINDEXes and
// then moves a record's key and commits. It ends normally, finds the record under its new key, and
// every tag equals a scan.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/core/std_functions.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/harbour.h"
#include "tests/runtime/db/helpers/index_check.h"
#include "tests/runtime/db/helpers/key_tags.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::buildHarbourProgram;
using testing::compareOrdersWithScan;
using testing::hbmk2;
using testing::makeSixKeyedRecords;
using testing::sharedUse;
using testing::TempDir;

// Opens TABLE shared, stands on record 2, says "ready" (a file), waits for "go", then moves the
// record's key and commits, and seeks it by the new key through the tag KEY.
constexpr const char* kWriter = R"(REQUEST DBFCDX
PROCEDURE Main( cTable, cDir )
   LOCAL n := 0
   rddSetDefault( "DBFCDX" )
   USE ( cTable ) SHARED NEW
   IF NetErr()
      ErrorLevel( 2 )
      RETURN
   ENDIF
   dbGoto( 2 )
   hb_MemoWrit( cDir + "/ready", "1" )
   DO WHILE ! hb_FileExists( cDir + "/go" ) .AND. n++ < 3000
      hb_idleSleep( 0.01 )
   ENDDO
   IF ! RLock()
      ErrorLevel( 3 )
      RETURN
   ENDIF
   FIELD->KEY := "zmiana"
   dbCommit()
   dbUnlock()
   ordSetFocus( "KEY" )
   IF ! dbSeek( "zmiana" ) .OR. RecNo() != 2
      ErrorLevel( 4 )
      RETURN
   ENDIF
   dbCloseAll()
   ErrorLevel( 0 )
RETURN
)";

bool waitFor(const std::string& file, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(HarbourWriter, AWriterOpenedBeforeOurSharedRebuildsMovesAKeyAndEveryTagStaysTrue) {
  const std::string make = hbmk2();
  if (make.empty()) GTEST_SKIP() << "no hbmk2 (HBMK2 or the PATH): the other engine's writer is not at hand";
  registerStandardFunctions();
  TempDir dir;
  ASSERT_EQ(buildHarbourProgram(make, dir.path(), "hwriter", kWriter), "");
  for (const int rebuilds : {1, 2}) {
    SCOPED_TRACE(std::to_string(rebuilds) + " rebuilds");
    std::filesystem::remove(dir.file("ready"));
    std::filesystem::remove(dir.file("go"));
    std::filesystem::remove(dir.file("zas.cdx"));
    const std::string table = dir.file("zas.dbf");
    makeSixKeyedRecords(table, "key");
    const pid_t writer = ::fork();
    if (writer == 0) {
      ::execl(dir.file("hwriter").c_str(), "hwriter", table.c_str(), dir.path().c_str(), nullptr);
      ::_exit(127);
    }
    ASSERT_TRUE(waitFor(dir.file("ready"), std::chrono::seconds(30)));
    WorkArea& w = workAreas().use(table, sharedUse());
    for (int i = 0; i < rebuilds; ++i) w.reindex();
    workAreas().closeAll();
    std::ofstream(dir.file("go")) << "1";
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    WorkArea& check = workAreas().use(table, {});
    EXPECT_FALSE(check.indexesStale());
    EXPECT_EQ(compareOrdersWithScan(check), "");
    workAreas().closeAll();
  }
}

}  // namespace
}  // namespace rt::db
