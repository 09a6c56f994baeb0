// RESET's options whose tables another process holds alone (an update, a PACK, another
// workstation's exclusive use): the option says which table and ends, touching nothing.
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/zus/transfer/reset_fixture.h"

namespace reset_test {
namespace {

using rt::db::testing::Child;

TEST_F(ResetCompany, AnOptionWhoseTableIsHeldElsewhereNamesItAndEnds) {
  const struct {
    const char* entry;
    std::string table;
  } cases[] = {{"RS_RODZ_NB", "SLOWNIK"}, {"RS_EKSP", "NIEOBEC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string path = suite::tablePath(*suite::findTable(c.table)) + ".dbf";
    Child holder(rt::db::testing::holdingAlone(path));
    ASSERT_EQ(holder.readLine(), "held");
    messages.clear();
    EXPECT_FALSE(call(c.entry).logicalOr(false));
    EXPECT_TRUE(said("Nie moge` otworzyc` zbioru " + c.table + ".dbf - jest ux`ywany na innym stanowisku."))
        << (messages.empty() ? "" : messages[0]);
    holder.send("done");
    EXPECT_EQ(holder.wait(), 0);
  }
}

}  // namespace
}  // namespace reset_test
