// The journal of a PACK killed between its renames is finished by the next opening only when it is
// whole as PACK wrote it: its checksum right, one process's temporaries, the memo file's line
// whenever the table has a memo file, and only the files renamed first already gone. Anything else
// stops the opening and moves nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/swap_journal.h"
#include "runtime/db/work_areas.h"
#include "tests/runtime/db/helpers/child_process.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::Child;
using testing::readFile;
using testing::TempDir;

class PackJournalTest : public ::testing::Test {
 protected:
  void SetUp() override { registerStandardFunctions(); }
  void TearDown() override {
    File::setWriteFault({});
    File::setSyncObserver({});
    workAreas().closeAll();
  }

  // Six records with a memo each, of which 2 and 4 are marked deleted: a PACK moves the others' memos.
  void makeTable() {
    DbfTable::create(table_, {{"ID", 'C', 6, 0}, {"UW", 'M', 10, 0}});
    WorkArea& w = workAreas().use(table_, {});
    for (int i = 1; i <= 6; ++i) {
      w.append();
      w.put(0, Value::text("r" + std::to_string(i)));
      w.put(1, Value::text("notatka r" + std::to_string(i) + std::string(size_t(i) * 40, '.')));
      if (i == 2 || i == 4) w.deleteRecord();
    }
    workAreas().closeAll();
  }

  // A PACK in another process, killed at its rename number `renames + 1`, or (`renames` 2) after
  // both, before the journal is removed.
  void packKilledAfter(int renames) {
    Child packer([&](int, int) {
      WorkArea& w = workAreas().use(table_, {});
      int done = 0;
      File::setWriteFault([&](const std::string& path, uint64_t, size_t len) {
        if (len == 0 && (path == table_ || path == memo_) && done++ == renames) ::_exit(0);
        return 0;
      });
      File::setSyncObserver([&](const std::string&) {
        if (done == 2 && renames == 2) ::_exit(0);
      });
      w.pack();
      return 1;
    });
    ASSERT_EQ(packer.wait(), 0);
    ASSERT_TRUE(std::filesystem::exists(SwapJournal::pathFor(table_)));
  }

  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      all[entry.path().filename().string()] = readFile(entry.path().string());
    return all;
  }

  TempDir dir_;
  std::string table_ = dir_.file("t.dbf"), memo_ = dir_.file("t.fpt");
};

// The journal's lines but the last, and the journal made of such lines.
std::string body(const std::string& journal) { return journal.substr(0, journal.rfind("END ")); }
std::string ended(const std::string& lines) { return lines + SwapJournal::endLine(lines); }

TEST_F(PackJournalTest, OnlyAJournalWholeAsPackWroteItIsFinished) {
  const struct {
    const char* name;
    int renamesDone;
  } states[] = {{"nothing renamed", 0}, {"memo file renamed", 1}, {"both renamed", 2}};
  const struct {
    const char* name;
    std::string (*damage)(const std::string& journal);  // null: left as it is
  } journals[] = {
      {"as written", nullptr},
      {"a digit of the memo line's suffix changed",
       [](const std::string& j) {
         std::string b = body(j);
         const size_t digit = b.find(".tmp") - 1;
         b[digit] = b[digit] == '1' ? '2' : '1';
         return ended(b);
       }},
      {"the memo line missing",
       [](const std::string& j) {
         std::string b = body(j);
         const size_t memoLine = b.find('\n') + 1;
         return ended(b.erase(memoLine, b.find('\n', memoLine) + 1 - memoLine));
       }},
      {"a digit changed, the checksum as written",
       [](const std::string& j) {
         std::string d = j;
         const size_t digit = d.find(".tmp") - 1;
         d[digit] = d[digit] == '1' ? '2' : '1';
         return d;
       }},
  };
  for (const auto& state : states)
    for (const auto& journal : journals) {
      SCOPED_TRACE(std::string(state.name) + ", journal " + journal.name);
      for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove(entry);
      makeTable();
      packKilledAfter(state.renamesDone);
      if (journal.damage) {
        const std::string path = SwapJournal::pathFor(table_);
        const std::string damaged = journal.damage(readFile(path));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
      }
      const auto before = files();
      try {
        WorkArea& w = workAreas().use(table_, {});
        EXPECT_EQ(journal.damage, nullptr) << "opened over a damaged journal";
        EXPECT_EQ(w.table().recCount(), 4u);
        for (uint32_t r = 1; r <= w.table().recCount(); ++r) {
          w.goTo(r);
          const std::string id = w.get(0).str().substr(0, 2);
          EXPECT_EQ(w.get(1).str().substr(0, 10), "notatka " + id);
        }
      } catch (const Error& e) {
        EXPECT_NE(journal.damage, nullptr) << e.what();
        EXPECT_EQ(e.cause(), ErrorCause::DamagedJournal);
        EXPECT_TRUE(files() == before);
      }
      workAreas().closeAll();
    }
}

}  // namespace
}  // namespace rt::db
