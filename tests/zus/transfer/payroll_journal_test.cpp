// The journal of a payroll call read back after a write cut off by a power cut, and after a
// damage: a true beginning of a journal is a call that never started, anything else that is not
// a whole journal is damaged and keeps its employee waiting.
#include "zus/transfer/payroll_journal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/file.h"
#include "tests/runtime/db/helpers/fault_points.h"
#include "tests/runtime/db/helpers/temp_dir.h"
#include "zus/transfer/payroll_run_journal.h"

namespace {

using rt::db::testing::readFile;
using rt::db::testing::TempDir;

zus::PayrollIntent intent(uint32_t recno, const std::string& item, int64_t before, int64_t change) {
  zus::PayrollIntent i;
  i.nr = "   17";
  i.recno = recno;
  i.routine = "SAV_SKL";
  i.item = item;
  i.change = change;
  i.before = before;
  i.after = before + change;
  i.marks = {true, "Z01", 500, 10, "D005  03"};
  i.previous = {false, "   ", 0, 0, "      "};
  i.benefit = {"Z01", "20260110", "20260119", "20260210"};
  return i;
}

void put(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Reads the journal: "none", "damaged" or the pending call's record number.
std::string readBack(const std::string& path) {
  try {
    std::optional<zus::PayrollIntent> i = zus::PayrollJournal::read(path);
    return i ? "record " + std::to_string(i->recno) : "none";
  } catch (const rt::Error& e) {
    return e.kind() == rt::ErrorKind::Corrupt ? "damaged" : e.what();
  }
}

TEST(PayrollJournal, ARewriteCutOffOverASettledJournalIsACallThatNeverStarted) {
  TempDir dir;
  const std::string path = zus::PayrollJournal::pathFor(dir.path(), "   17");
  // The remnant of an earlier, longer call whose first line was overwritten as settled.
  zus::PayrollJournal::write(path, intent(123456, "PLACA_01", 12345678, 9876543));
  std::string earlier = readFile(path);
  put(path, "ROZLICZONE\n" + earlier.substr(11));
  ASSERT_EQ(readBack(path), "none");

  // What the file holds at the moment of each write of the next journal, and where it writes.
  struct Write {
    std::string before;
    uint64_t off;
    size_t len;
  };
  std::vector<Write> writes;
  rt::db::File::setWriteFault([&](const std::string& p, uint64_t off, size_t len) {
    if (p == path && len > 0) writes.push_back({rt::db::File::exists(p) ? readFile(p) : "", off, len});
    return 0;
  });
  zus::PayrollJournal::write(path, intent(3, "P001", 0, 50000));
  rt::db::File::setWriteFault({});
  const std::string next = readFile(path);
  ASSERT_EQ(writes.size(), 1u) << "written at once";
  ASSERT_EQ(readBack(path), "record 3");

  // A power cut keeps any beginning of that write over what the file held.
  const Write& w = writes[0];
  for (size_t k = 0; k < w.len; ++k) {
    std::string torn = w.before;
    if (torn.size() < w.off + k) torn.resize(w.off + k, '\0');
    torn.replace(w.off, std::min(k, torn.size() - w.off), next.substr(w.off, k));
    put(path, torn);
    EXPECT_EQ(readBack(path), "none") << "cut after " << k << " bytes";
  }
}

// For a call of the transfer and for a take-back of Ctrl+F3, whose journals differ in their first line.
TEST(PayrollJournal, EveryOneByteDamageIsReportedAndEveryTrueBeginningIsACallNeverStarted) {
  for (const bool forResend : {false, true}) {
    SCOPED_TRACE(forResend ? "take-back of Ctrl+F3" : "call of the transfer");
    TempDir dir;
    const std::string path = zus::PayrollJournal::pathFor(dir.path(), "   17");
    zus::PayrollIntent noted = intent(3, "P001", 0, 50000);
    noted.forResend = forResend;
    zus::PayrollJournal::write(path, noted);
    const std::string whole = readFile(path);

    std::optional<zus::PayrollIntent> back = zus::PayrollJournal::read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->forResend, forResend);
    EXPECT_EQ(back->nr, "   17");
    EXPECT_EQ(back->item, "P001");
    EXPECT_EQ(back->after, 50000);
    EXPECT_EQ(back->marks.arrearsMark, "D005  03");
    EXPECT_EQ(back->previous.kind, "   ");
    EXPECT_EQ(back->benefit.paid, "20260210");

    for (size_t at = 0; at < (forResend ? 6 : whole.size()); ++at) {  // its first line, for a take-back
      for (char to : {' ', '\n', '\t', '\0', '0', 'X', char(whole[at] ^ 0x20)}) {
        if (whole[at] == to) continue;
        std::string damaged = whole;
        damaged[at] = to;
        put(path, damaged);
        EXPECT_EQ(readBack(path), "damaged") << "byte " << at << " turned into " << int(to);
      }
    }
    for (size_t k = 0; k < whole.size(); ++k) {
      put(path, whole.substr(0, k));
      EXPECT_EQ(readBack(path), "none") << "the first " << k << " bytes";
    }
  }
}

// The calls of an employee noted together, the second depending on the first (a take-back of an
// item, then a new value of it): read back in their order; any beginning of their text, also one
// that holds the first call whole, is calls that never started, as they are written at once.
TEST(PayrollJournal, CallsNotedTogetherAreReadInTheirOrderAndACutOffTextIsNoneOfThem) {
  TempDir dir;
  const std::string path = zus::PayrollJournal::pathFor(dir.path(), "   17");
  zus::PayrollIntent takeBack = intent(3, "P001", 50000, 50000);
  takeBack.routine = "DEL_SKL";
  takeBack.after = 0;
  zus::PayrollJournal::write(path, std::vector<zus::PayrollIntent>{takeBack, intent(3, "P001", 0, 62000)});
  const std::string whole = readFile(path);
  std::vector<zus::PayrollIntent> back = zus::PayrollJournal::readAll(path);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].routine, "DEL_SKL");
  EXPECT_EQ(back[0].after, 0);
  EXPECT_EQ(back[1].routine, "SAV_SKL");
  EXPECT_EQ(back[1].after, 62000);

  for (size_t at = 0; at < whole.size(); ++at) {
    std::string damaged = whole;
    damaged[at] = whole[at] == 'X' ? 'Y' : 'X';
    put(path, damaged);
    EXPECT_EQ(readBack(path), "damaged") << "byte " << at;
  }
  for (size_t k = 0; k < whole.size(); ++k) {
    put(path, whole.substr(0, k));
    EXPECT_EQ(readBack(path), "none") << "the first " << k << " bytes";
  }
}

// Cut inside its last line, a journal whose checksum digits there are not the beginning of its
// checksum was damaged, not cut off.
TEST(PayrollJournal, AJournalCutInsideItsEndLineWithOtherDigitsIsDamaged) {
  TempDir dir;
  const std::string path = zus::PayrollJournal::pathFor(dir.path(), "   17");
  zus::PayrollJournal::write(path, intent(3, "P001", 0, 50000));
  const std::string whole = readFile(path);
  const size_t digits = whole.rfind(' ') + 1;  // "KONIEC " then eight digits and the line end
  const struct {
    size_t kept;   // digits kept after the cut
    size_t wrong;  // which of them is changed
  } cuts[] = {{1, 0}, {4, 3}, {7, 0}, {7, 6}};
  for (const auto& c : cuts) {
    std::string cut = whole.substr(0, digits + c.kept);
    cut[digits + c.wrong] = cut[digits + c.wrong] == 'A' ? 'B' : 'A';
    put(path, cut);
    EXPECT_EQ(readBack(path), "damaged") << c.kept << " digits, digit " << c.wrong << " changed";
  }
}

TEST(PayrollJournal, SettledAndCutOffJournalsGoWhileAPendingOrDamagedOneStays) {
  TempDir dir;
  const std::string path = zus::PayrollJournal::pathFor(dir.path(), "   17");
  zus::PayrollJournal::write(path, intent(3, "P001", 0, 50000));
  const std::string whole = readFile(path);
  struct Case {
    std::string text;
    bool stays;
  } cases[] = {{whole, true}, {whole.substr(0, 30), false}, {"ROZLICZONE\n" + whole.substr(11), false},
               {whole.substr(0, 42) + " " + whole.substr(43), true}};
  for (const Case& c : cases) {
    put(path, c.text);
    zus::PayrollJournal::removeIfClear(path);
    EXPECT_EQ(rt::db::File::exists(path), c.stays) << c.text;
  }
  zus::PayrollJournal::clear(path);
  EXPECT_FALSE(rt::db::File::exists(path));
  EXPECT_EQ(zus::PayrollJournal::employeeOf(rt::db::File::nameOf(path)), "   17");
  EXPECT_EQ(zus::PayrollJournal::employeeOf("PRZEKAZ_2G.JRN"), std::nullopt);
}

// Each call of the journal's passes the failure seam, and one failed there leaves the journal as
// it was.
TEST(PayrollJournal, ItsRemovalAndItsWritesAreFailurePointsThatLeaveTheJournalAsItWas) {
  TempDir dir;
  const std::string path = zus::PayrollJournal::pathFor(dir.path(), "   17");
  const std::string name = rt::db::File::nameOf(path);
  zus::PayrollJournal::write(path, intent(3, "P001", 0, 50000));
  const std::string whole = readFile(path);
  struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> points;
  } cases[] = {
      {"write", [&] { zus::PayrollJournal::write(path, intent(4, "P002", 0, 100)); },
       {"unlink " + name, "create " + name, "write " + name, "sync " + name,
        "sync-dir " + rt::db::File::nameOf(dir.path())}},
      {"clear", [&] { zus::PayrollJournal::clear(path); }, {"unlink " + name}},
  };
  for (const Case& c : cases) {
    {
      rt::db::testing::SeamProbe probe;
      c.call();
      EXPECT_EQ(probe.points(), c.points) << c.what;
    }
    put(path, whole);
    rt::db::testing::SeamProbe failing(rt::db::testing::anyPoint, 1);
    EXPECT_THROW(c.call(), rt::Error) << c.what;
    EXPECT_EQ(readFile(path), whole) << c.what;
  }
}

}  // namespace

// A run's journal found by the holder of employee "   17": one of a run still alive (its byte 0
// locked) is left alone; one of a run that is gone becomes his journal when it holds his call,
// stays when it holds another employee's (or his own journal still holds a call), and goes when
// it holds none.
TEST(PayrollRunJournal, OnlyARunThatIsGoneLeavesItsJournalToTheHolderOfTheEmployee) {
  struct Case {
    const char* what;
    std::string nr;    // the employee of the call noted; "" for none pending
    bool runAlive;
    bool ownPending;   // his own journal holds a call already
    bool runJournalStays, ownHoldsTheCall;
  } cases[] = {
      {"his call, the run gone", "   17", false, false, false, true},
      {"his call, the run alive", "   17", true, false, true, false},
      {"another employee's call, the run gone", "   18", false, false, true, false},
      {"nothing pending, the run gone", "", false, false, false, false},
      {"his call while his own journal holds one", "   17", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string run = dir.path() + "/PRZEKAZ_R1_1.JRN", own = zus::PayrollJournal::pathFor(dir.path(), "   17");
    zus::PayrollIntent noted = intent(3, "P001", 0, 50000);
    noted.nr = c.nr;
    std::string slot = c.nr.empty() ? "" : zus::PayrollJournal::textOf(run, noted);
    slot.resize(zus::PayrollRunJournal::kSlotBytes, '\0');
    put(run, slot);
    if (c.ownPending) zus::PayrollJournal::write(own, intent(9, "P002", 0, 100));
    rt::db::File alive = rt::db::File::open(run);
    if (c.runAlive) {
      ASSERT_TRUE(alive.lockRange(0, 1));
    }

    zus::adoptRunJournals(dir.path(), "   17");
    EXPECT_EQ(rt::db::File::exists(run), c.runJournalStays);
    if (c.ownHoldsTheCall) EXPECT_EQ(readBack(own), "record 3");
    else EXPECT_NE(readBack(own), "record 3");
  }
}

// A run's journal appears under its name only with its byte 0 locked: a holder of an employee who
// looks at the journals just as a run makes its own (here just before the run locks it) never
// takes it for a dead run's, and the run's intent goes into a file under that name. A temporary a
// dead run left goes with the next holder; one whose run holds it stays.
TEST(PayrollRunJournal, AHolderLookingWhileARunMakesItsJournalNeverRemovesIt) {
  TempDir dir;
  const std::string deadTemporary = dir.path() + "/PRZEKAZ_R1_1.tmp", liveTemporary = dir.path() + "/PRZEKAZ_R1_2.tmp";
  put(deadTemporary, "");
  put(liveTemporary, "");
  rt::db::File live = rt::db::File::open(liveTemporary);
  ASSERT_TRUE(live.lockRange(0, 1));
  bool looked = false;
  rt::db::File::setRangeLockFault([&](const rt::db::File& f, uint64_t, uint64_t) {
    const bool theRuns = f.path() != deadTemporary && f.path() != liveTemporary;
    if (!looked && theRuns) {
      looked = true;
      zus::adoptRunJournals(dir.path(), "   17");
    }
    return 0;
  });
  {
    zus::PayrollRunJournal run(dir.path());
    run.note(intent(3, "P001", 0, 50000));
    rt::db::File::setRangeLockFault({});
    EXPECT_TRUE(looked);
    EXPECT_EQ(readBack(run.path()), "record 3");
    run.clear();
  }
  EXPECT_FALSE(rt::db::File::exists(deadTemporary));
  EXPECT_TRUE(rt::db::File::exists(liveTemporary));
}

