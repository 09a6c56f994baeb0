// The backup journal's line: the bytes of each form, read back field for field, and the damaged
// lines refused whole.
#include "patch/backup_journal_line.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using patch::BackupJournalLine;

// Ties the compared fields into one tuple of references, so a single EXPECT_EQ checks lock file,
// path, copy, noted flag, size, time and return mark together; the digest is not among them.
auto fieldsOf(const BackupJournalLine& l) {
  return std::tie(l.lockFile, l.path, l.copy, l.noted, l.size, l.mtime, l.returning);
}

// Each case must produce exactly its bytes from toText, and parse must rebuild the same fields
// from those bytes once the trailing newline is dropped.
TEST(BackupJournalLine, EachFormIsWrittenAsItsBytesAndReadBack) {
  const BackupJournalLine named{"/s/KADRY.DBF", "/s/KADRY.FPT", "123456789"};
  const BackupJournalLine absent{"/s/KADRY.DBF", "/s/KADRY_NR.CDX", ""};
  BackupJournalLine noted = named;
  noted.noted = true;
  // 18446744073709551615 is 2^64−1, the largest uint64_t, written out in full decimal in the
  // expected text.
  noted.size = 18446744073709551615u;  // the largest numbers the fields take
  noted.digest = 0x0123456789abcdefu;
  // With the digest zero and a time set, the fifth field is the time in decimal rather than an "x"
  // followed by 16 lowercase hex digits.
  BackupJournalLine timed = noted;  // an earlier installer's note
  timed.digest = 0;
  timed.mtime = 18446744073709551615u;
  const struct {
    BackupJournalLine line;
    std::string text;
  } cases[] = {
      {named, "/s/KADRY.DBF\t/s/KADRY.FPT\t123456789\n"},
      {absent, "/s/KADRY.DBF\t/s/KADRY_NR.CDX\t\n"},
      {noted, "/s/KADRY.DBF\t/s/KADRY.FPT\t123456789\t18446744073709551615\tx0123456789abcdef\n"},
      {timed, "/s/KADRY.DBF\t/s/KADRY.FPT\t123456789\t18446744073709551615\t18446744073709551615\n"},
      {noted.returningNote(), "/s/KADRY.DBF\t/s/KADRY.FPT\t123456789\tprzywracana\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.line.toText(), c.text);
    // parse is given the line without its '\n': substr keeps all but the last byte.
    auto back = BackupJournalLine::parse(c.text.substr(0, c.text.size() - 1));
    // ASSERT rather than EXPECT, so a refused line stops here before *back is read.
    ASSERT_TRUE(back);
    EXPECT_EQ(fieldsOf(*back), fieldsOf(c.line));
  }
}

TEST(BackupJournalLine, ADamagedLineIsRefusedWhole) {
  // The prefix ends in a tab, so each appended text starts at the copy field; nine copy digits
  // pass above, ten are refused below.
  const std::string file = "/s/KADRY.DBF\t/s/KADRY.DBF\t";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"two fields", "/s/KADRY.DBF\t/s/KADRY.DBF"},
      {"four fields without the mark", file + "1\tprzywrocona"},
      {"six fields", file + "1\t10\t20\t30"},
      {"the return of a file that had no copy", file + "\tprzywracana"},
      {"a copy that is not a number", file + "../1"},
      {"a copy number of ten digits", file + "1234567890"},
      {"a size past the largest number", file + "1\t18446744073709551616\t0"},
      {"a time past the largest number", file + "1\t0\t18446744073709551616"},
      {"a signed time", file + "1\t0\t-5"},
      {"an empty size", file + "1\t\t5"},
      {"a digest of 15 digits", file + "1\t0\tx0123456789abcde"},
      {"a digest of 17 digits", file + "1\t0\tx0123456789abcdef0"},
      {"a digest in capitals", file + "1\t0\tx0123456789ABCDEF"},
      {"a digest with a sign", file + "1\t0\tx-123456789abcdef"},
      {"a NUL in the file", "/s/KADRY.DBF\t/s/KADRY.DBF" + std::string(1, '\0') + ".kopia\t1"},
      {"a control byte in the lock file", "/s/KADRY.DBF\x01\t/s/KADRY.DBF\t1"},
      {"DEL in the file of a note", "/s/KADRY.DBF\t/s/KADRY.DBF\x7f\t1\tprzywracana"},
  };
  // The case's name is streamed so a failure shows which damage parse let through.
  for (const auto& c : cases) EXPECT_FALSE(BackupJournalLine::parse(c.text)) << c.what;
}

}  // namespace
