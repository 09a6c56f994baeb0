#include "zus/shell/employee_journal.h"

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

}  // namespace zus
