// A table's commit carried to the disk: where a program's journal relies on what a table holds,
// the table, its memo file and its index files are synced after the commit, before the journal
// moves on.
#pragma once

#include "runtime/db/work_area.h"

namespace zus {

// What a change wrote besides the record itself.
enum class Written {
  Everything,        // keys and memos too (or not known): every file of the table is synced
  RecordAndKeys,     // no memo: the table file and its index files
  FieldsNoKeyHolds,  // fields that neither an order's key nor a memo holds: the table file alone
};

// Commits the work area's pending change and syncs the files of its table that `written` names.
// rt::Error when the commit or a sync fails.
void commitToDisk(rt::db::WorkArea& area, Written written = Written::Everything);

}  // namespace zus
