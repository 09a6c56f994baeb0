// The mark a failed sync of a table's file leaves on the disk, and its settling by the next opening.
//
// A sync that fails leaves what it could not write in the system's cache with its pages marked
// clean: they read back while the machine runs, and no later sync carries them, through any
// descriptor (File::sync). The File remembers the failure while it is open; this mark remembers it
// past the close, so that a later opening, which would otherwise take what it reads for what the
// disk holds, writes those pages again.
//
// Where it lies: one byte, 1 while a failed sync is not settled, in a file header byte other
// engines leave alone:
//   - with a structural index: byte 1005 of its file header, the end of the expression pool just
//     before the standing witness (CdxBag). Harbour's DBFCDX reads and rewrites only the root,
//     the free list and the change counter of that header in its writes; it writes the header
//     whole (zeroed) only when its tag directory changes, which clears the witnesses too. A
//     rebuild of ours keeps the byte (CdxBag::reindex).
//   - without one: byte 30 of the table header (reserved). Harbour writes the table header back
//     whole from the copy it read at its opening, so a mark set while Harbour holds the table
//     open may be lost when it writes its header (the limit byte 14's mark lives with); our own
//     header writes keep it as the disk holds it (DbfTable::writeHeader).
// The mark goes to the structural index even when it was the index's own sync that failed: it is
// written through a descriptor of its own, and only its page is synced (File::writeDurably), so
// neither the failure the failed file's File remembers nor that file's other pages hold it back;
// the page itself is written whole, as the cache holds it. A table whose name stands for another
// file by then (copies put back over it by a failed update) is not marked: nothing this opening
// wrote is under its name.
//
// Settling (settleFailedSync, at an opening for writing): the memo file, the table and the
// structural index are read whole and written again with the same bytes, so that every page is
// dirty again, each synced, and only then the mark comes off (left to the cache: lost, it costs the
// next opening the same work again). In shared use only an opening alone with the table settles it,
// holding the file lock and the header lock, so that no writer puts a page between the read and
// the write; otherwise the mark waits for a later opening.
//
// A mark that cannot be written, and a settle that fails, are told through the damage notice
// (damage_notice.h), which the program shows: nothing is then sure to be on the disk.
#pragma once

#include <cstdint>
#include <string>

namespace rt::db {

class DbfTable;

inline constexpr uint64_t kFailedSyncIndexByte = 1005;
inline constexpr uint64_t kFailedSyncTableByte = 30;

// After a sync of one of the table's files failed: the mark set and on the disk. Never throws.
void leaveFailedSyncMark(DbfTable& table) noexcept;
// At an opening for writing, before anything else is written: a mark found is settled (above).
// Never throws.
void settleFailedSync(DbfTable& table) noexcept;
// Whether the mark stands for the table at `tablePath` (as the disk's cache holds it).
bool failedSyncMarked(const std::string& tablePath);

}  // namespace rt::db
