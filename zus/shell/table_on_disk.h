// A table's commit carried to the disk whatever the hard-commit setting: where a program's
// journal relies on what a table holds, the table, memo and index files written since their last
// sync are synced after the commit, before the journal moves on.
#pragma once

#include <string>

#include "runtime/core/error.h"
#include "runtime/db/work_area.h"

namespace zus {

// Commits the work area's pending change and syncs what its table wrote (nothing more when the
// commit synced it already). rt::Error when the commit or a sync fails; after a failed sync
// (notOnDisk) what was written stays in the table, and every later commit of it fails too.
void commitToDisk(rt::db::WorkArea& area);

// Writes the area's current record again as it stands (its record lock taken for it when it is
// not held, and given back after): a page the system's cache holds while the disk may not (a
// killed process's write, or one whose sync failed, which the system then marked clean unwritten)
// is dirty again, for the next sync to carry. rt::Error when the lock is refused or the write fails.
void writeRecordAgain(rt::db::WorkArea& area);
// Everything of the area's table on the disk: the table, its memo file and its indexes synced,
// whoever wrote them and whether or not this opening did. rt::Error when a sync fails.
void syncWhole(rt::db::WorkArea& area);

// Whether `e` tells of a write that reached the table but maybe not the disk: a sync, or the
// close of a written file, failed (rt::db::File::notOnDisk).
bool notOnDisk(const rt::Error& e);
// The file and the cause of such a failure, in Polish: "plik NIEOBEC.DBF: brak miejsca na dysku".
std::string notOnDiskText(const rt::Error& e);

// While it lives, commits do not sync (hard commit off): a run whose tables sync once, at a
// commitToDisk after it (or when they close).
class HardCommitAside {
 public:
  HardCommitAside();
  ~HardCommitAside();
  HardCommitAside(const HardCommitAside&) = delete;
  HardCommitAside& operator=(const HardCommitAside&) = delete;

 private:
  bool previous_;
};

}  // namespace zus
