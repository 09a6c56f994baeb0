// Memos written with hard commit off (as a long run writes them: zus::HardCommitAside), then a
// power cut at any moment, as the power-cut model of the tests builds the disks it may leave. No
// write waits for the disk, so a record may be kept without the memo blocks it points at, and the
// memo file without its growth and its header's later writes. Every record then reads its own
// memo, or an empty one told as damaged; and so it stays after a new memo is written, which
// never takes a block a kept record points at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/context.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/damage_notice.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/shared_use.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "tests/support/power_cut_disk.h"

namespace rt::db {
namespace {

using testing::sharedUse;
using testing::TempDir;

constexpr size_t kId = 0, kMemo = 1;

std::string idOf(int n) { return "r" + std::to_string(n); }

// Eight records, each with a memo of its own, on the disk (written with hard commit).
void makeTable(const std::string& path) {
  DbfTable::create(path, {{"ID", 'C', 6, 0}, {"UW", 'M', 10, 0}});
  WorkArea& w = workAreas().use(path, {});
  for (int n = 1; n <= 8; ++n) {
    w.append();
    w.put(kId, Value::text(idOf(n)));
    w.put(kMemo, Value::text(idOf(n) + "/notatka"));
  }
  workAreas().closeAll();
}

void changeMemo(WorkArea& w, uint32_t r, const std::string& text) {
  w.goTo(r);
  if (w.table().shared()) {
    ASSERT_TRUE(w.lockCurrent());
  }
  w.put(kMemo, Value::text(text));
  w.commit();
  if (w.table().shared()) w.unlockAll();
}

// New memos (in new blocks) for three records, and two records appended with theirs.
void writeWithHardCommitOff(const std::string& path, bool shared) {
  context().settings.hardCommit = false;
  WorkArea& w = workAreas().use(path, shared ? sharedUse() : UseOptions{});
  for (uint32_t r : {2u, 4u, 6u}) changeMemo(w, r, idOf(int(r)) + "/notatka nowa " + std::string(300, 'x'));
  for (int n : {9, 10}) {
    ASSERT_TRUE(w.append());
    w.put(kId, Value::text(idOf(n)));
    w.put(kMemo, Value::text(idOf(n) + "/notatka " + std::string(200, 'y')));
    w.commit();
    if (shared) w.unlockAll();
  }
  workAreas().closeAll();
  context().settings.hardCommit = true;
}

class MemosWithHardCommitOff : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    registerStandardFunctions();
    setDamageNotice([this](const std::string& text) { told.push_back(text); });
  }
  void TearDown() override {
    workAreas().closeAll();
    setDamageNotice({});
    context().settings.hardCommit = true;
  }

  // Every record's memo its own or empty; each empty one told. Returns how many read empty.
  size_t expectOwnOrToldLost(WorkArea& w) {
    size_t lost = 0;
    for (uint32_t r = 1; r <= w.table().recCount(); ++r) {
      w.goTo(r);
      std::string id = w.get(kId).str();
      id.erase(id.find_last_not_of(' ') + 1);
      const std::string memo = w.get(kMemo).str();
      if (memo.empty() && !id.empty()) {  // a record the cut left blank has no memo to lose
        ++lost;
        bool toldOfIt = false;
        for (const std::string& t : told) toldOfIt |= t.find("rekord " + std::to_string(r) + ",") != std::string::npos;
        EXPECT_TRUE(toldOfIt) << "record " << r << " (" << id << ") reads an empty memo, nothing told";
      } else if (!memo.empty()) {
        EXPECT_EQ(memo.substr(0, id.size() + 8), id + "/notatka") << "record " << r << " reads: " << memo.substr(0, 20);
      }
    }
    return lost;
  }

  std::vector<std::string> told;
};

TEST_P(MemosWithHardCommitOff, ARecordReadsItsOwnMemoOrAToldLostOneAfterAnyCutAndAfterANewMemo) {
  const bool shared = GetParam();
  TempDir work;
  makeTable(work.file("m.dbf"));
  test_support::PowerCutDisk disk(work.path());
  writeWithHardCommitOff(work.file("m.dbf"), shared);
  disk.stop();
  size_t statesWithLostMemos = 0, memoFileLostAlone = 0;
  disk.forEachState([&](const test_support::PowerCutState& state) {
    SCOPED_TRACE(state.what);
    if (state.what.find("lost alone: m.fpt") != std::string::npos) ++memoFileLostAlone;
    TempDir dir;
    state.writeTo(dir.path());
    told.clear();
    WorkArea& w = workAreas().use(dir.file("m.dbf"), shared ? sharedUse() : UseOptions{});
    // The next memos written in the file, by a new record and by an old one, before any memo is
    // read: a lost one is told all the same, wherever the new ones went.
    ASSERT_TRUE(w.append());
    w.put(kId, Value::text(idOf(99)));
    w.put(kMemo, Value::text(idOf(99) + "/notatka obca " + std::string(300, 'z')));
    w.commit();
    if (shared) w.unlockAll();
    changeMemo(w, 1, idOf(1) + "/notatka obca " + std::string(300, 'z'));
    if (expectOwnOrToldLost(w) > 0) ++statesWithLostMemos;
    workAreas().closeAll();
  });
  EXPECT_GT(memoFileLostAlone, 0u) << "no state kept the records and lost the memo file's growth and header";
  EXPECT_GT(statesWithLostMemos, 0u) << "no power cut kept a record without its memo";
}

// The next free block the memo file's header gives, as the disk holds it.
uint64_t nextFreeByte(const std::string& memoPath) {
  std::ifstream f(memoPath, std::ios::binary);
  unsigned char b[4] = {};
  f.read(reinterpret_cast<char*>(b), 4);
  return (uint64_t(b[0]) << 24 | uint64_t(b[1]) << 16 | uint64_t(b[2]) << 8 | b[3]) * 64;
}

// While the table is open the header runs ahead of the memos by the reserve; the close gives back
// what is left of it, so that the file ends where its memos do.
TEST_P(MemosWithHardCommitOff, TheCloseGivesBackWhatIsLeftOfTheReserve) {
  const bool shared = GetParam();
  TempDir work;
  const std::string memoPath = work.file("m.fpt");
  makeTable(work.file("m.dbf"));
  context().settings.hardCommit = false;
  WorkArea& w = workAreas().use(work.file("m.dbf"), shared ? sharedUse() : UseOptions{});
  changeMemo(w, 2, idOf(2) + "/notatka nowa");
  EXPECT_GT(nextFreeByte(memoPath), std::filesystem::file_size(memoPath)) << "no reserve";
  workAreas().closeAll();
  EXPECT_EQ(nextFreeByte(memoPath), std::filesystem::file_size(memoPath));
  WorkArea& again = workAreas().use(work.file("m.dbf"), {});
  again.goTo(2);
  EXPECT_EQ(again.get(kMemo).str(), idOf(2) + "/notatka nowa");
}

INSTANTIATE_TEST_SUITE_P(Uses, MemosWithHardCommitOff, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Shared" : "Exclusive"; });

}  // namespace
}  // namespace rt::db
