// A calculation whose memo sync failed leaves nothing that a later power cut turns into a record
// that reads calculated with a damaged saved basis.
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/db/damage_notice.h"
#include "runtime/db/file.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "tests/support/power_cut_disk.h"
#include "tests/zus/calc/run_fixture.h"

namespace calcrun_test {
namespace {

// The first run's memo sync fails (the run says so); the pages it could not write stay in the
// system's cache, and no later sync carries them. A second run (repeating nothing) follows, then
// the power goes. From the second run's summary on, wherever the power goes, no record reads
// calculated with a damaged saved basis.
TEST_F(RunCompany, AFailedMemoSyncLeavesNoCalculatedRecordWithADamagedBasisAfterACut) {
  zus::registerBasisFunctions();
  std::optional<test_support::PowerCutDisk> disk;
  std::string firstTold;
  size_t from = 0;  // the point where the second run's summary is shown
  start([&] {
    register_({{3, {}}, {3, {{"zasilek", txt(kind(1))}, {"l_dni", num(4)}}}, {7, {}}});
    disk.emplace(dir);
    auto failures = std::make_shared<int>(0);
    rt::db::File::setFault(disk->failingSyncs([failures](const rt::db::File::Point& p) {
      return rt::db::File::nameOf(p.path) == "NIEOBEC.fpt" && ++*failures == 1;
    }));
    // The run says so: its summary, or the error that ends it where the memos are synced before
    // their records.
    try {
      calculate();
      if (!summary.empty()) firstTold = summary.back();
    } catch (const rt::Error& e) {
      firstTold = "plik " + rt::db::File::nameOf(e.file()) + " " + e.operation();
    }
    summaryShown = false;
    rt::functions().add("SKONCZYLEM", [&](rt::Args&) {
      from = disk->points();
      summaryShown = true;
      return rt::Value();
    });
    calculate();  // the fault, failing nothing more, shows the model every write
    rt::db::File::setFault({});
  });
  disk->stop();
  EXPECT_TRUE(summaryShown);
  EXPECT_EQ(firstTold.rfind("plik NIEOBEC.fpt", 0), 0u) << firstTold;
  const std::string nieobec =
      fs::relative(fs::absolute(suite::tablePath(*suite::findTable("NIEOBEC")) + ".dbf"), fs::canonical(dir)).string();
  int states = 0;
  for (size_t p = from; p < disk->points(); ++p) {
    disk->forEachStateAt(p, [&](const test_support::PowerCutState& s) {
      SCOPED_TRACE(s.what);
      ++states;
      rt::db::testing::TempDir cut;
      s.writeTo(cut.path());
      rt::db::setDamageNotice([](const std::string&) {});
      rt::db::UseOptions use;
      use.readOnly = true;
      rt::db::WorkArea& n = rt::db::workAreas().use(cut.file(nieobec), use);
      const size_t status = size_t(n.fieldIndex("status")), basis = size_t(n.fieldIndex("zapis_pod"));
      for (uint32_t r = 1; r <= n.table().recCount(); ++r) {
        n.goTo(r);
        if (n.get(status).numOr(-1) != 4) continue;
        EXPECT_FALSE(n.table().memoReadsDamaged(basis)) << "record " << r;
      }
      rt::db::workAreas().closeAll();
      rt::db::setDamageNotice({});
    });
  }
  EXPECT_GT(states, 0);
}

}  // namespace
}  // namespace calcrun_test
