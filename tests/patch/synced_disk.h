// What a power cut would leave of a directory tree, followed through the file layer's syncs: each
// file as it was at its last sync, each directory with the names it had at its last sync. What is
// there when it starts counts as on the disk.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "patch_fixture.h"
#include "runtime/db/file.h"

namespace patchtest {

class SyncedDisk {
 public:
  explicit SyncedDisk(const fs::path& root) : root_(fs::canonical(root)) {
    keepNames(root_);
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.is_directory()) keepNames(e.path());
      else if (e.is_regular_file()) kept_[identity(e.path())] = readFile(e.path());
    }
    rt::db::File::setSyncObserver([this](const std::string& path) { synced(path); });
  }
  ~SyncedDisk() { rt::db::File::setSyncObserver({}); }
  SyncedDisk(const SyncedDisk&) = delete;
  SyncedDisk& operator=(const SyncedDisk&) = delete;

  // The files whose bytes, and the directories whose names, differ from what the disk keeps.
  std::vector<std::string> unsynced() const {
    std::vector<std::string> out;
    auto check = [&](const fs::path& dir) {
      auto kept = names_.find(dir.string());
      if (kept == names_.end() || kept->second != namesOf(dir)) out.push_back(dir.string() + "/");
    };
    check(root_);
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.is_directory()) {
        check(e.path());
      } else if (e.is_regular_file()) {
        // A file never synced keeps nothing: only an empty one is whole.
        auto kept = kept_.find(identity(e.path()));
        if ((kept == kept_.end() ? std::string() : kept->second) != readFile(e.path())) out.push_back(e.path().string());
      }
    }
    return out;
  }

  // The bytes the disk keeps under `path`; none when the name is not on the disk.
  std::optional<std::string> kept(const fs::path& path) const {
    auto dir = names_.find(fs::weakly_canonical(path.parent_path()).string());
    if (dir == names_.end()) return std::nullopt;
    auto name = dir->second.find(path.filename().string());
    if (name == dir->second.end()) return std::nullopt;
    auto bytes = kept_.find(name->second);
    return bytes == kept_.end() ? std::string() : bytes->second;  // never synced: nothing in it
  }

 private:
  // A file's identity: its inode number and birth time (a freed number may be given again).
  using Identity = std::pair<uint64_t, int64_t>;
  static Identity identity(const fs::path& path) {
    struct statx st;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &st) != 0) return {0, 0};
    const int64_t born = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec * 1000000000LL + st.stx_btime.tv_nsec : 0;
    return {st.stx_ino, born};
  }
  static std::map<std::string, Identity> namesOf(const fs::path& dir) {
    std::map<std::string, Identity> names;
    for (const auto& e : fs::directory_iterator(dir)) names[e.path().filename().string()] = identity(e.path());
    return names;
  }
  void keepNames(const fs::path& dir) { names_[dir.string()] = namesOf(dir); }
  void synced(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (fs::is_directory(p, ec)) {
      keepNames(p);
      return;
    }
    kept_[identity(p)] = readFile(p);
  }

  fs::path root_;
  std::map<std::string, std::map<std::string, Identity>> names_;
  std::map<Identity, std::string> kept_;
};

}  // namespace patchtest
