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
