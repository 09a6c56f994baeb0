// What the journals a run keeps for one employee beside the register's table have in common: the
// file's name (a prefix, the employee number's bytes in hexadecimal, which are safe in any file
// name, ".JRN"), the checksum that closes them, and their lines of tab-separated fields.
#pragma once

#include <string>
#include <vector>

namespace zus {

std::string employeeJournalPath(const std::string& dir, const std::string& prefix, const std::string& nr);

// FNV-1a of the text, in eight hex digits: a journal whose lines do not match it was damaged (any
// change of one byte changes it).
std::string journalChecksum(const std::string& text);

// The parts of `text` between the separators `at` (one part more than there are separators).
std::vector<std::string> splitJournalText(const std::string& text, char at);

// Whether a value can stand as a field of a journal line (no tab, no line end).
bool plainJournalField(const std::string& s);

}  // namespace zus
