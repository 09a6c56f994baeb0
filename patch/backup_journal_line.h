// One line of the backup journal (kJournalFile, see file_backup.h): its fields, and its text read
// and written side by side.
//
// Fields separated by tabs, the line ended by a newline:
//   lock file, file, copy number                      a file set aside
//   lock file, file, copy number, size, digest        the same, noted at a group's end
//   lock file, file, copy number, kReturningMark      its copy is on its way back
// The copy number is empty for a file that did not exist (never in a note of a return); the
// size is in bytes; the digest, of the file's bytes (64-bit FNV-1a), is "x" and 16 hexadecimal
// digits. A note of an earlier installer holds the file's modification time in place of the
// digest: nanoseconds since 1970, as an unsigned count modulo 2^64 (digits alone, a time before
// 1970 wrapped round); it is read back and compared as such.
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
  bool noted = false;  // the size and digest (or time) below were noted
  uint64_t size = 0;
  uint64_t digest = 0;
  std::optional<uint64_t> mtime = std::nullopt;  // an earlier installer's note: the time in place of the digest
  bool returning = false;  // the line says only that the copy is being put back

  // A line's text without its newline. None when the text is no such line: fields that do not
  // fit one of the three forms, a copy number or a number that is not digits or too long for
  // its type, a digest that is not 16 hexadecimal digits (a damaged line is refused, not half
  // read), or a control byte in a path (a system call cuts a path at a NUL, and would reach a
  // file no line names).
  static std::optional<BackupJournalLine> parse(const std::string& text);
  // The line with its newline.
  std::string toText() const;
  // Whether a line can name the file `path` (and be read back): no control byte in it.
  static bool canName(const std::string& path);
  // The line that says this line's copy is being put back.
  BackupJournalLine returningNote() const;
};

}  // namespace patch
