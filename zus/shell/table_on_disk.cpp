// A table's commit carried to the disk (see table_on_disk.h).
#include "zus/shell/table_on_disk.h"

#include "console/error_text.h"
#include "runtime/core/context.h"
#include "runtime/db/file.h"

namespace zus {

void commitToDisk(rt::db::WorkArea& area) {
  area.commit();
  area.table().syncWritten();
}

void writeRecordAgain(rt::db::WorkArea& area) {
  const uint32_t recno = area.recno();
  const bool held = area.table().recordLocked(recno);
  if (!held && !area.lockRecord(recno))
    throw rt::Error(rt::ErrorKind::Lock, "Lock error: the record is locked elsewhere", "lock", area.table().path());
  // A field put back as it is (not a memo, which would take a new block): the record counts as
  // changed and is written whole.
  size_t field = 0;
  while (field + 1 < area.table().fieldCount() && area.table().field(field).isMemo()) ++field;
  area.put(field, area.get(field));
  try {
    area.commit();
  } catch (...) {
    if (!held) area.unlockRecord(recno);
    throw;
  }
  if (!held) area.unlockRecord(recno);
}

void syncWhole(rt::db::WorkArea& area) {
  area.commit();
  area.table().syncForWitnessRemoval();
}

bool notOnDisk(const rt::Error& e) { return rt::db::File::notOnDisk(e); }

std::string notOnDiskText(const rt::Error& e) {
  std::string text = "plik " + rt::db::File::nameOf(e.file());
  if (std::string why = con::errorReason(e); !why.empty()) text += ": " + why;
  return text;
}

HardCommitAside::HardCommitAside() : previous_(rt::context().settings.hardCommit) {
  rt::context().settings.hardCommit = false;
}

HardCommitAside::~HardCommitAside() { rt::context().settings.hardCommit = previous_; }

}  // namespace zus
