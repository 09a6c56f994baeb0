// DbfTable's header: the record count read as the file holds it now, the mark seen, and the
// header written (whole, under the header lock in shared use; the date alone; the structural
// index's flag).
#include <cstring>

#include "runtime/db/dbf_table.h"
#include "runtime/db/failed_sync_mark.h"

namespace rt::db {

uint32_t DbfTable::countOnDisk() {
  uint8_t b[4];
  file_.readHead(4, b, 4);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool DbfTable::writeMarkSeen() const {
  uint8_t mark = 0;
  file_.readHead(kInProgressByte, &mark, 1);
  return mark == 1;
}

void DbfTable::writeHeader(bool inProgress) {
  DbfHeader& h = layout_.header;
  if (shared_) {
    // Shared use writes the whole header only under the header lock (an append, or a write whose
    // mark the header lock guards). Another process may have appended since we last read the
    // count: in shared use the count on disk never goes back, or its records would be cut off and
    // written over by the next append.
    const uint32_t onDisk = countOnDisk();
    if (onDisk > recCount_) recCount_ = diskCount_ = onDisk;
  }
  h.recCount = shared_ ? recCount_ : diskCount_;
  h.setDateToday();
  // Only the bytes we own change (version, date, count, lengths, the mark); the rest of the
  // header keeps what was read at opening.
  uint8_t mine[32];
  h.encode(std::span<uint8_t, 32>(mine, 32));
  std::memcpy(headBytes_, mine, 12);
  // The mark of a failed sync (failed_sync_mark.h) is kept as the disk holds it: it may have been
  // set or settled since the header was read.
  file_.readHead(kFailedSyncTableByte, &headBytes_[kFailedSyncTableByte], 1);
  protocol_.setMarks(inProgress, headerBytes(0, sizeof headBytes_));
}

void DbfTable::stampDate() {
  DbfHeader& h = layout_.header;
  if (!h.setDateToday()) return;
  uint8_t mine[32];
  h.encode(std::span<uint8_t, 32>(mine, 32));
  std::memcpy(headBytes_ + 1, mine + 1, 3);
  file_.writeHead(1, mine + 1, 3);
}

void DbfTable::markStructuralIndex() {
  if (readOnly_ || (headBytes_[28] & kFlagStructuralCdx)) return;
  headBytes_[28] |= kFlagStructuralCdx;
  layout_.header.flags = headBytes_[28];
  file_.writeExact(28, &headBytes_[28], 1);
  // From now on other engines open it as a table with a structural index.
  locks_.schemeForStructuralIndex();
}

}  // namespace rt::db
