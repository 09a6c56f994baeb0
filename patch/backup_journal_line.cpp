// Reading and writing a line of the backup journal.
#include "patch/backup_journal_line.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

namespace patch {

namespace {

bool isNumber(const std::string& s, size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, and a value the number type holds.
template <typename Number>
bool readNumber(const std::string& s, Number& value) {
  if (!isNumber(s, 20)) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace

std::optional<BackupJournalLine> BackupJournalLine::parse(const std::string& text) {
  const std::vector<std::string> f = splitTabs(text);
  BackupJournalLine line;
  line.returning = f.size() == 4 && f[3] == kReturningMark;
  line.noted = f.size() == 5;
  const bool fits = f.size() == 3 || (line.returning && !f[2].empty()) ||
                    (line.noted && readNumber(f[3], line.size) && readNumber(f[4], line.mtime));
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
  else if (noted) text += "\t" + std::to_string(size) + "\t" + std::to_string(mtime);
  return text + "\n";
}

bool BackupJournalLine::canName(const std::string& path) {
  return std::none_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

BackupJournalLine BackupJournalLine::returningNote() const {
  BackupJournalLine note{lockFile, path, copy};
  note.returning = true;
  return note;
}

}  // namespace patch
