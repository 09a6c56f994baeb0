#include "zus/shell/employee_journal.h"

#include <cstdint>
#include <cstdio>

namespace zus {

std::string employeeJournalPath(const std::string& dir, const std::string& prefix, const std::string& nr) {
  static const char* hex = "0123456789ABCDEF";
  std::string name = prefix;
  for (unsigned char c : nr) {
    name += hex[c >> 4];
    name += hex[c & 15];
  }
  return dir + "/" + name + ".JRN";
}

std::string journalChecksum(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", h);
  return buf;
}

std::vector<std::string> splitJournalText(const std::string& text, char at) {
  std::vector<std::string> parts;
  size_t pos = 0;
  for (;;) {
    size_t end = text.find(at, pos);
    parts.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) return parts;
    pos = end + 1;
  }
}

bool plainJournalField(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

}  // namespace zus
