// A table's commit carried to the disk whatever the hard-commit setting: where a program's
// journal relies on what a table holds, the table, memo and index files written since their last
// sync are synced after the commit, before the journal moves on.
#pragma once

#include "runtime/db/work_area.h"

namespace zus {

// Commits the work area's pending change and syncs what its table wrote (nothing more when the
// commit synced it already). rt::Error when the commit or a sync fails.
void commitToDisk(rt::db::WorkArea& area);

// While it lives, commits do not sync (hard commit off): a run whose tables sync once, when they
// close.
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
