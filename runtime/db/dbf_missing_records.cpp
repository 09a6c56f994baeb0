// DbfTable's mend of records the file lost at its end: the header's count made the one the size
// gives, under the header lock.
#include <algorithm>

#include "runtime/db/dbf_table.h"

namespace rt::db {

bool DbfTable::mendMissingRecords() {
  if (layout_.recordsMissing == 0 || readOnly_) return false;
  TableLocks::Hold header = locks_.holdHeader();
  if (!header.held()) return false;  // the next opening mends it
  bool mended = false;
  // Read again under the lock: another opener may have mended it, and appended since.
  const uint32_t onDisk = countOnDisk();
  const uint32_t fits = uint32_t((file_.size() - layout_.header.headerLen) / recLen_);
  if (onDisk > fits) {
    // The byte past the last record may be the first of a record whose rest was lost.
    const uint8_t eof = 0x1A;
    file_.writeExact(layout_.header.headerLen + uint64_t(fits) * recLen_, &eof, 1);
    uint8_t count[4];
    for (int i = 0; i < 4; ++i) count[i] = uint8_t(fits >> (8 * i));
    file_.writeHead(4, count, 4);
    file_.sync();
    mended = true;
  }
  recCount_ = diskCount_ = fileRecs_ = layout_.header.recCount = std::min(onDisk, fits);
  layout_.recordsMissing = 0;
  return mended;
}

}  // namespace rt::db
