// What a power cut would leave of a directory tree if it came now and every unsynced change were
// lost: the power-cut model's disk of that moment (tests/support/power_cut_disk.h), with the
// questions the installer's tests ask of it. Stricter than ext4: a name is on the disk only once its
// directory was synced, as on file systems whose file syncs keep no directory operation.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "patch_fixture.h"
#include "tests/support/power_cut_disk.h"

namespace patchtest {

class SyncedDisk {
 public:
  explicit SyncedDisk(const fs::path& root) : root_(fs::canonical(root)), disk_(root_.string(), strict()) {}

  // The files whose bytes, and the directories whose names, differ from what the disk keeps.
  std::vector<std::string> unsynced() const {
    const test_support::PowerCutState kept = disk_.lostNow();
    std::vector<std::string> out;
    auto namesIn = [](const std::set<std::string>& all, const std::string& dir) {
      std::set<std::string> in;
      for (const std::string& rel : all)
        if (fs::path(rel).parent_path() == fs::path(dir)) in.insert(rel);
      return in;
    };
    std::set<std::string> now, keptNames;
    for (const auto& [rel, bytes] : kept.names) keptNames.insert(rel);
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (!e.is_symlink()) now.insert(e.path().lexically_relative(root_).string());
    }
    auto check = [&](const std::string& dir, const fs::path& path) {
      if (namesIn(now, dir) != namesIn(keptNames, dir)) out.push_back(path.string() + "/");
    };
    check("", root_);
    for (const std::string& rel : now) {
      const fs::path p = root_ / rel;
      if (fs::is_directory(p)) check(rel, p);
      else if (kept.file(rel).value_or("") != readFile(p)) out.push_back(p.string());  // a name not kept keeps no bytes
    }
    return out;
  }

  // The bytes the disk keeps under `path`; none when the name is not on the disk.
  std::optional<std::string> kept(const fs::path& path) const { return disk_.kept(path.string()); }

 private:
  static test_support::PowerCutDisk::Options strict() {
    test_support::PowerCutDisk::Options o;
    o.fileSyncKeepsDirectories = false;
    return o;
  }
  fs::path root_;
  test_support::PowerCutDisk disk_;
};

}  // namespace patchtest
