// Test helper: whether the locks a writer of a table holds only for the moment of a write (its
// header/append lock, its index's lock, its memo file's lock) are free, as another workstation
// that appends or changes the index finds them.
#pragma once

#include <string>
#include <vector>

#include "runtime/db/file.h"
#include "runtime/db/lock_scheme.h"
#include "tests/runtime/db/helpers/child_process.h"

namespace company_test {

// The moment locks of the tables `bases` (paths without the extension) that another process
// finds taken, named "<table>.dbf header", "<table>.cdx", "<table>.fpt"; "" when all are free.
inline std::string momentLocksTaken(const std::vector<std::string>& bases) {
  struct Lock {
    std::string path, name;
    rt::db::LockRange range;
  };
  std::vector<Lock> locks;
  for (const std::string& base : bases) {
    const std::string name = rt::db::File::nameOf(base);
    locks.push_back({base + ".dbf", name + ".dbf header", rt::db::lockSchemeFor(true).header()});
    if (rt::db::File::exists(base + ".cdx")) locks.push_back({base + ".cdx", name + ".cdx", rt::db::kIndexFileLock});
    if (rt::db::File::exists(base + ".fpt")) locks.push_back({base + ".fpt", name + ".fpt", rt::db::kMemoFileLock});
  }
  rt::db::testing::Child child([&](int up, int) {
    std::string taken;
    for (const Lock& l : locks) {
      rt::db::File f = rt::db::File::open(l.path);
      if (f.lockRange(l.range.offset, l.range.length)) f.unlockRange(l.range.offset, l.range.length);
      else taken += (taken.empty() ? "" : ", ") + l.name;
    }
    rt::db::testing::sendLine(up, taken);
    return 0;
  });
  std::string taken = child.readLine();
  child.wait();
  return taken;
}

}  // namespace company_test
