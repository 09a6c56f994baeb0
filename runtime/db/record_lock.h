// rt::db::RecordLock: a record lock taken for one operation, held as a value (TableLocks::Hold).
// It goes back when the value goes, on every path out of the operation, unless the operation hands
// it on to the table's holder (keep()), as an append leaves its new record locked. A lock the table
// held before the value took it is not the value's and stays.
#pragma once

#include <cstdint>

#include "runtime/db/dbf_table.h"
#include "runtime/db/table_locks.h"

namespace rt::db {

class RecordLock : public TableLocks::Hold {
 public:
  // Takes record n's lock (non-blocking); granted() says whether it was had.
  RecordLock(DbfTable& table, uint32_t n) : TableLocks::Hold(table.locks().holdRecord(n)) {}

  bool granted() const { return held(); }
};

}  // namespace rt::db
