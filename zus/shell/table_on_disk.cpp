// A table's commit carried to the disk (see table_on_disk.h).
#include "zus/shell/table_on_disk.h"

#include "runtime/core/context.h"

namespace zus {

void commitToDisk(rt::db::WorkArea& area) {
  area.commit();
  area.table().syncWritten();
}

HardCommitAside::HardCommitAside() : previous_(rt::context().settings.hardCommit) {
  rt::context().settings.hardCommit = false;
}

HardCommitAside::~HardCommitAside() { rt::context().settings.hardCommit = previous_; }

}  // namespace zus
