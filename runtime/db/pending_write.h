// rt::db::PendingWrite: one write of a table's record as the table hands it to its WriteProtocol
// (write_protocol.h): which record, its bytes, the memo texts that go with it, and whether it is
// new. The table makes it of its record buffer (DbfTable::pendingWrite) or of the image of a
// record it appends; the protocol writes it in its steps and the table's own calls do the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace rt::db {

struct PendingWrite {
  // Where the record goes (an append's number is known only under its locks: 0 until then).
  uint32_t recno = 0;
  // The record image; the memos' block numbers are written into it before it is stored.
  uint8_t* record = nullptr;
  // Field -> text, written to fresh memo blocks before anything of the record; emptied once
  // written, so that a write tried again does not write them twice.
  std::unordered_map<size_t, std::string>* memos = nullptr;
  // A new record: its keys go in, none come out, and every write of it takes the index locks.
  bool appended = false;
};

}  // namespace rt::db
