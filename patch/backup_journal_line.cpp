// Reading and writing a line of the backup journal.
#include "patch/backup_journal_line.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

namespace patch {

namespace {

bool isNumber(const std::string& s, size_t maxDigits) {
  // The text must be non-empty, at most maxDigits bytes, and ASCII digits only, with no sign or
  // blank.
  if (s.empty() || s.size() > maxDigits) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, and a value the number type holds.
template <typename Number>
bool readNumber(const std::string& s, Number& value) {
  // Twenty digits is the length of 2^64-1. from_chars still refuses a larger twenty-digit value,
  // such as 99999999999999999999, with result_out_of_range.
  if (!isNumber(s, 20)) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// "x" and 16 hexadecimal digits (lower case, as written).
bool readDigest(const std::string& s, uint64_t& value) {
  // The text must be exactly 17 bytes: "x" and 16 lower-case hex digits, matching digestText. An
  // upper-case digit is refused.
  if (s.size() != 17 || s[0] != 'x') return false;
  if (!std::all_of(s.begin() + 1, s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
    return false;
  auto [end, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), value, 16);
  return ec == std::errc() && end == s.data() + s.size();
}

std::string digestText(uint64_t value) {
  char text[17];
  // to_chars writes lower-case hex without padding, so 255 gives "ff", padded here to
  // x00000000000000ff.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, 16);
  std::string digits(text, end);
  return "x" + std::string(16 - digits.size(), '0') + digits;
}

// The note's last field: a digest, or an earlier installer's time.
bool readNote(const std::string& s, BackupJournalLine& line) {
  // A digest starts with "x" and a time is digits only, so the two forms cannot be confused.
  if (readDigest(s, line.digest)) return true;
  uint64_t time = 0;
  if (!readNumber(s, time)) return false;
  line.mtime = time;
  return true;
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  // n tabs give n+1 fields, with empty fields between adjacent tabs. An empty line yields one
  // empty field.
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace

std::optional<BackupJournalLine> BackupJournalLine::parse(const std::string& text) {
  const std::vector<std::string> f = splitTabs(text);
  BackupJournalLine line;
  // The field count picks the form: 3 is plain, 4 is a return (mark required, copy non-empty), and
  // 5 is a note whose size and last field must read. In every form the copy is empty or at most 9
  // digits.
  line.returning = f.size() == 4 && f[3] == kReturningMark;
  line.noted = f.size() == 5;
  const bool fits = f.size() == 3 || (line.returning && !f[2].empty()) ||
                    (line.noted && readNumber(f[3], line.size) && readNote(f[4], line));
  if (!fits || !(f[2].empty() || isNumber(f[2], 9)) || !canName(f[0]) || !canName(f[1]))
    return std::nullopt;
  line.lockFile = f[0];
  line.path = f[1];
  line.copy = f[2];
  return line;
}

std::string BackupJournalLine::toText() const {
  std::string text = lockFile + "\t" + path + "\t" + copy;
  if (returning) text += std::string("\t") + kReturningMark;
  else if (noted) text += "\t" + std::to_string(size) + "\t" + (mtime ? std::to_string(*mtime) : digestText(digest));
  return text + "\n";
}

bool BackupJournalLine::canName(const std::string& path) {
  return std::none_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

BackupJournalLine BackupJournalLine::returningNote() const {
  // Only the three names carry over. Size, digest, time and noted go back to their defaults.
  BackupJournalLine note{lockFile, path, copy};
  note.returning = true;
  return note;
}

}  // namespace patch
