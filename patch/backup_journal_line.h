// One line of the backup journal (kJournalFile, see file_backup.h): its fields, and its text read
// and written side by side.
//
// Fields separated by tabs, the line ended by a newline:
//   lock file, file, copy number                            a file set aside
//   lock file, file, copy number, size, modification time   the same, noted at a group's end
//   lock file, file, copy number, kReturningMark            its copy is on its way back
// The copy number is empty for a file that did not exist (never in a note of a return); the
// size is in bytes and the time in nanoseconds since 1970, as an unsigned count modulo 2^64 (a
// file dated before 1970 has its time written as the count wrapped round, still digits alone).
// A file whose name holds a control byte cannot be named: a tab would add a field, a line end a
// line, and the reader refuses every control byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace patch {

inline constexpr const char* kReturningMark = "przywracana";

struct BackupJournalLine {
  std::string lockFile;  // the table the file belongs to
  std::string path;
  std::string copy;  // its copy's name in the backup directory; empty: the file did not exist
  bool noted = false;  // the size and time below were noted
  uint64_t size = 0;
  uint64_t mtime = 0;  // nanoseconds since 1970, modulo 2^64
  bool returning = false;  // the line says only that the copy is being put back

  // A line's text without its newline. None when the text is no such line: fields that do not
  // fit one of the three forms, a copy number or a number that is not digits or too long for
  // its type (a damaged line is refused, not half read), or a control byte in a path (a system
  // call cuts a path at a NUL, and would reach a file no line names).
  static std::optional<BackupJournalLine> parse(const std::string& text);
  // The line with its newline.
  std::string toText() const;
  // Whether a line can name the file `path` (and be read back): no control byte in it.
  static bool canName(const std::string& path);
  // The line that says this line's copy is being put back.
  BackupJournalLine returningNote() const;
};

}  // namespace patch
