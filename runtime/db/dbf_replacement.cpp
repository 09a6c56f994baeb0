// DbfTable's replacement file: the new table PACK and ZAP build beside the old one, put in place
// by a rename only when it is whole.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/dbf_table.h"

namespace rt::db {

File DbfTable::createReplacement() {
  const std::string tmp = File::siblingTemporary(path());
  File fresh = File::create(tmp);
  try {
    // No other process knows the new file: a refusal is the file system's, and its cause is told.
    if (!fresh.lockOpen(true)) {
      const int err = errno;
      throw Error(ErrorKind::Lock, std::string("Lock failure: ") + std::strerror(err), "lock", tmp, err, true);
    }
    // The header as it stands (the field list included), marked as a write in progress.
    std::vector<uint8_t> head(layout_.header.headerLen);
    file_.readExact(0, head.data(), head.size());
    protocol_.setMarks(true, {fresh, 0, head.data(), head.size()});
  } catch (...) {
    dropReplacement(fresh);
    throw;
  }
  return fresh;
}

void DbfTable::dropReplacement(File& fresh) noexcept {
  std::string tmp = fresh.path();
  fresh.close();
  File::removeQuietly(tmp);
}

void DbfTable::finishReplacement(File& fresh, uint32_t records) {
  uint8_t eof = 0x1A;
  fresh.writeExact(layout_.header.headerLen + uint64_t(records) * recLen_, &eof, 1);
  uint8_t count[4] = {uint8_t(records), uint8_t(records >> 8), uint8_t(records >> 16), uint8_t(records >> 24)};
  fresh.writeExact(4, count, 4);
  fresh.sync();
}

void DbfTable::installReplacement(File fresh, uint32_t records) {
  try {
    fresh.replace(path());
  } catch (...) {
    dropReplacement(fresh);
    throw;
  }
  adoptReplacement(std::move(fresh), records);
  // The new table is on the disk before any index rebuilt for it can be.
  File::syncDirectoryOf(path());
}

void DbfTable::adoptReplacement(File fresh, uint32_t records) {
  file_ = std::move(fresh);  // the old file's descriptor, and its lock, go with it
  recCount_ = diskCount_ = fileRecs_ = records;
  // Until every index is rebuilt for the new table, the mark stays whatever fails.
  protocol_.replacementAdopted();
  writeHeader(true);
}

}  // namespace rt::db
