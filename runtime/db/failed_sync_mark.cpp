// The failed-sync mark: where it lies, its setting and its settling (failed_sync_mark.h).
#include "runtime/db/failed_sync_mark.h"

#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/damage_notice.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/file.h"
#include "runtime/db/work_area.h"

namespace rt::db {

namespace {

struct MarkPlace {
  std::string path;
  uint64_t offset;
};

MarkPlace placeOf(const std::string& tablePath) {
  std::string index = structuralBagPath(tablePath);
  if (File::exists(index)) return {std::move(index), kFailedSyncIndexByte};
  return {tablePath, kFailedSyncTableByte};
}

bool markedAt(const MarkPlace& at) {
  try {
    File f = File::open(at.path, File::Access::ReadOnly);
    uint8_t b = 0;
    return f.readSome(at.offset, &b, 1) == 1 && b == 1;
  } catch (const Error&) {
    return false;
  }
}

// On: written and its page synced alone; off: left to the cache.
void setMark(const MarkPlace& at, bool on) {
  File f = File::open(at.path);
  const uint8_t b = on ? 1 : 0;
  if (on) f.writeDurably(at.offset, &b, 1);
  else f.writeExact(at.offset, &b, 1);
  f.closeReporting();
}

// The damage notice naming the table, what went wrong and the file and error it went wrong with.
void tell(const DbfTable& table, const std::string& what, const Error& e, const std::string& then) {
  tellDamage("Zbio`r " + File::nameOf(table.path()) + ": " + what + " (" + File::nameOf(e.file()) +
             (e.osCode() != 0 ? ", bl`a`d systemu nr " + std::to_string(e.osCode()) : "") + ")" + then);
}

// The file's every page made dirty again: read and written back with the same bytes, then synced.
void writeAgainAndSync(const std::string& path) {
  File f = File::open(path);
  std::vector<uint8_t> piece(1 << 16);
  const uint64_t size = f.size();
  for (uint64_t at = 0; at < size;) {
    const size_t got = f.readSome(at, piece.data(), piece.size());
    if (got == 0) break;
    f.writeExact(at, piece.data(), got);
    at += got;
  }
  f.sync();
  f.closeReporting();
}

}  // namespace

bool failedSyncMarked(const std::string& tablePath) { return markedAt(placeOf(tablePath)); }

void leaveFailedSyncMark(DbfTable& table) noexcept {
  // A table whose files were put back from copies since (an update that failed) has nothing of
  // this opening's writes left under its name to mark.
  if (table.readOnly() || !table.stillNamed()) return;
  try {
    const MarkPlace at = placeOf(table.path());
    if (markedAt(at)) return;  // set and synced by whoever set it
    setMark(at, true);
  } catch (const Error& e) {
    tell(table, "nie zapisano na dysku znacznika nieudanego zapisu", e,
         "; nie wyl`a`czaj komputera przed ponownym otwarciem zbioru.");
  } catch (...) {
    // Out of memory: the failed sync itself is told by its caller.
  }
}

void settleFailedSync(DbfTable& table) noexcept {
  if (table.readOnly()) return;
  try {
    const MarkPlace at = placeOf(table.path());
    if (!markedAt(at)) return;
    TableLocks::Hold header;
    bool fileLocked = false;
    if (table.shared()) {
      // Alone with the table, or the mark waits: another opening's writes could fall between
      // the read and the write of a page, and its own failed sync may not be over.
      const std::optional<bool> others = table.openedElsewhere();
      if (!others || *others) return;
      if (!(fileLocked = table.lockFile())) return;
      header = table.locks().holdHeader();
      if (!header.held()) {
        table.locks().releaseRecordsAndFile();
        return;
      }
    }
    try {
      std::vector<std::string> files;
      if (!table.memoPath().empty()) files.push_back(table.memoPath());
      files.push_back(table.path());
      if (at.path != table.path()) files.push_back(at.path);
      for (const std::string& path : files) writeAgainAndSync(path);
      setMark(at, false);
    } catch (const Error& e) {
      tell(table, "ponowny zapis na dysk po wczes`niejszym bl`e`dzie nie powio`dl` sie`", e, ".");
    }
    if (fileLocked) table.locks().releaseRecordsAndFile();
  } catch (...) {
    // A lock call refused by the system: the mark stays for a later opening.
  }
}

}  // namespace rt::db
