// A table's commit carried to the disk (see table_on_disk.h).
#include "zus/shell/table_on_disk.h"

#include <set>
#include <string>

#include "runtime/db/file.h"

namespace zus {

void commitToDisk(rt::db::WorkArea& area, Written written) {
  area.commit();
  rt::db::DbfTable& table = area.table();
  std::set<std::string> files{table.path()};
  // A sync costs as much for a file nothing was written to: those are left out where known.
  if (written == Written::Everything && !table.memoPath().empty()) files.insert(table.memoPath());
  if (written != Written::FieldsNoKeyHolds)
    for (int n = 1; n <= area.orderCount(); ++n) files.insert(area.orderBag(n));
  // A sync through another descriptor of the file puts the file's own writes on the disk too.
  for (const std::string& path : files) rt::db::File::open(path, rt::db::File::Access::ReadOnly).sync();
}

}  // namespace zus
