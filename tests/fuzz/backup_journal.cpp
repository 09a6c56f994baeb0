// The installer's backup journal: each line parsed as the recovery of a killed run reads it; a
// line taken must be written back as the same text (the journal is rewritten from what was read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "patch/backup_journal_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (std::optional<patch::BackupJournalLine> parsed = patch::BackupJournalLine::parse(line)) {
      const std::string again = parsed->toText();
      std::optional<patch::BackupJournalLine> reread = patch::BackupJournalLine::parse(again.substr(0, again.size() - 1));
      if (!reread || reread->toText() != again) std::abort();
      (void)parsed->returningNote().toText();
    }
    start = end + 1;
  }
  return 0;
}
