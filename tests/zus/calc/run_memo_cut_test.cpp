// A calculation run over a register whose memo file a power cut left cut inside a saved basis: the
// run tells the damaged memo once, goes on, and saves the basis again: also a run that repeats
// nothing, for a record that reads calculated with a damaged basis is not calculated.
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/db/damage_notice.h"
#include "tests/zus/calc/run_fixture.h"

namespace calcrun_test {
namespace {

TEST_F(RunCompany, ASavedBasisCutInsideTheMemoFileIsToldAndSavedAgainByTheNextRun) {
  zus::registerBasisFunctions();  // the real basis, with its saved texts
  for (const int repeat : {1, 0}) {
    SCOPED_TRACE(repeat ? "the run repeats the calculated records" : "the run repeats nothing");
    answers["Czy powto`rzyc` obliczenia dla zasil`ko`w obliczonych poprawnie ?"] = repeat;
    std::vector<std::string> told, first, second;
    summaryShown = false;
    start([&] {
      register_({{3, {}}, {7, {{"zasilek", txt(kind(1))}, {"l_dni", num(4)}}}});
      calculate();
      for (const rt::Value& v : column("zapis_pod")) first.push_back(v.strOr(""));
      // The last saved basis, the last memo of the file, loses its last block.
      const fs::path memo = suite::tablePath(*suite::findTable("NIEOBEC")) + ".fpt";
      ASSERT_GT(first.back().size(), 64u);
      fs::resize_file(memo, fs::file_size(memo) - 64);
      rt::db::setDamageNotice([&](const std::string& text) { told.push_back(text); });
      summaryShown = false;
      calculate();
      rt::db::setDamageNotice({});
      for (const rt::Value& v : column("zapis_pod")) second.push_back(v.strOr(""));
    });
    EXPECT_TRUE(summaryShown) << "the run went to its end";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(", pole ZAPIS_POD: uszkodzona notatka."), std::string::npos) << told[0];
    EXPECT_EQ(numbers("status"), (std::vector<double>{4, 4}));
    EXPECT_EQ(second, first);
  }
}

}  // namespace
}  // namespace calcrun_test
