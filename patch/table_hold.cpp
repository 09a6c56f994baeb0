// Holding a table while the installer writes its files.
#include "patch/table_hold.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "runtime/core/error.h"
#include "runtime/core/file_names.h"
#include "runtime/db/work_areas.h"

namespace fs = std::filesystem;

namespace patch {

namespace {

bool sameInode(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool heldHere(const std::string& table) {
  for (const auto& [n, area] : rt::db::workAreas().areas())
    if (area && sameInode(area->table().path(), table)) return true;
  return false;
}

// The file exists but this process may not write it (its mode, a read-only mount).
bool mayOnlyBeRead(int code) { return code == EACCES || code == EPERM || code == EROFS || code == ETXTBSY; }

}  // namespace

TableHold::TableHold(const std::string& table) {
  if (heldHere(table)) return;
  // Read-write, as the table layer opens a table it holds exclusively: the open lock's byte is
  // write-locked only through a descriptor open for writing. A file this user may only read is
  // held through a read-only one, which a local file system locks as well (by its flock).
  try {
    file_ = rt::db::File::open(table, rt::db::File::Access::ReadWrite);
  } catch (const rt::Error& e) {
    if (!mayOnlyBeRead(e.osCode())) {
      held_ = e.osCode() == ENOENT;
      return;
    }
    try {
      file_ = rt::db::File::open(table, rt::db::File::Access::ReadOnly);
    } catch (const rt::Error& again) {
      held_ = again.osCode() == ENOENT;
      return;
    }
  }
  held_ = file_.lockOpen(true);
}

std::string tableOf(const std::string& file) {
  fs::path p(file);
  std::string table = rt::mapPath((p.parent_path() / (p.stem().string() + ".dbf")).string());
  struct stat st;
  return ::lstat(table.c_str(), &st) == 0 ? table : file;
}

}  // namespace patch
