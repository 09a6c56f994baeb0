// rt::db::RecordLock: a record lock taken for one operation, held as a value. It goes back when
// the value goes, on every path out of the operation, unless the operation hands it on to the
// table's holder (keep()), as an append leaves its new record locked. A lock the table held
// before the value took it is not the value's and stays.
#pragma once

#include <cstdint>
#include <utility>

#include "runtime/db/dbf_table.h"

namespace rt::db {

class RecordLock {
 public:
  // Takes record n's lock (non-blocking); granted() says whether it was had.
  RecordLock(DbfTable& table, uint32_t n) : table_(&table), n_(n) {
    const bool before = table.recordLocked(n);
    granted_ = table.lockRecord(n);
    mine_ = granted_ && !before;
  }
  ~RecordLock() {
    if (mine_) table_->dropRecordLock(n_);
  }
  RecordLock(RecordLock&& other) noexcept
      : table_(other.table_), n_(other.n_), granted_(other.granted_), mine_(std::exchange(other.mine_, false)) {}
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  RecordLock& operator=(RecordLock&&) = delete;

  bool granted() const { return granted_; }
  // The lock stays the table's past this value.
  void keep() { mine_ = false; }

 private:
  DbfTable* table_;
  uint32_t n_;
  bool granted_ = false;
  bool mine_ = false;
};

}  // namespace rt::db
