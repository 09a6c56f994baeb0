// The name of a journal a run keeps for one employee beside the register's table: a prefix, the
// employee number's bytes in hexadecimal (any byte is safe in a file name so), ".JRN".
#pragma once

#include <string>

namespace zus {

std::string employeeJournalPath(const std::string& dir, const std::string& prefix, const std::string& nr);

}  // namespace zus
