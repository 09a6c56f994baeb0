// A table's commit carried to the disk: where a program's journal relies on what a table holds,
// the table, its memo file and its index files are synced after the commit, before the journal
// moves on.
#pragma once

#include "runtime/db/work_area.h"

namespace zus {

// Commits the work area's pending change and syncs the files of its table. rt::Error when the
// commit or a sync fails.
void commitToDisk(rt::db::WorkArea& area);

}  // namespace zus
