// Test helper: what the disk holds of one directory when the power goes, followed through the
// engine's writes and syncs (File's write-fault seam and its sync observer).
//
// A sync keeps a file as it is then, a directory sync the names the directory has then; a name
// whose file was never synced holds an empty file. That is the disk powerLoss() leaves.
//
// A real disk also writes back some of a file's later writes on its own, in no set order. So at
// each sync (once done) and at endVariants(), the disk also writes out the variants of that moment
// it has not written before, each in a directory of its own under `variantsDir`: one file keeps,
// beyond its last sync, one of its later writes alone or the first n of them; every other file is
// as powerLoss() would leave it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/db/file.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db::testing {

class PowerLossDisk {
 public:
  explicit PowerLossDisk(std::string dir, std::string variantsDir = {})
      : dir_(std::move(dir)), variantsDir_(std::move(variantsDir)) {
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const Identity id = identityOf(e.path().string());
      names_[e.path().filename().string()] = id;
      kept_[id] = readFile(e.path().string());
    }
    File::setSyncObserver([this](const std::string& path) { synced(path); });
  }
  ~PowerLossDisk() { File::setSyncObserver({}); }
  PowerLossDisk(const PowerLossDisk&) = delete;
  PowerLossDisk& operator=(const PowerLossDisk&) = delete;

  // To be called from the write fault with its arguments, before each write and rename.
  void beforeWrite(const std::string& path, uint64_t off, size_t len) {
    settle();
    if (len > 0) reported_ = Reported{path, off, len};
  }

  // The variants of this moment, and none after it (the writes that follow are ordinary ones,
  // which sync nothing: a disk that wrote back some of them and not others may hold keys without
  // their records).
  void endVariants() {
    settle();
    writeVariants("at the end");
    variantsDir_.clear();
  }

  // The power goes: the directory becomes what the disk kept.
  void powerLoss() {
    for (const auto& e : std::filesystem::directory_iterator(dir_)) std::filesystem::remove(e.path());
    for (const auto& [name, id] : names_) std::ofstream(dir_ + "/" + name, std::ios::binary) << keptOf(id);
  }

 private:
  // A file's identity: its inode number and its birth time, as a number freed by one file may be
  // given to the next.
  using Identity = std::pair<uint64_t, int64_t>;
  struct Reported {
    std::string path;
    uint64_t off;
    size_t len;
  };
  struct Write {
    uint64_t off;
    std::string bytes;
  };

  static Identity identityOf(const std::string& path) {
    struct statx st;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &st) != 0) return {0, 0};
    const int64_t born = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec * 1000000000LL + st.stx_btime.tv_nsec : 0;
    return {st.stx_ino, born};
  }

  std::string keptOf(const Identity& id) const {
    auto it = kept_.find(id);
    return it == kept_.end() ? std::string() : it->second;
  }

  // The write reported last is done by the time anything else is reported: its bytes are read now.
  void settle() {
    if (!reported_) return;
    const Reported r = *std::exchange(reported_, std::nullopt);
    std::ifstream in(r.path, std::ios::binary);
    if (!in) return;  // a file dropped at once: nothing of it can be left
    std::string bytes(r.len, '\0');
    in.seekg(std::streamoff(r.off));
    in.read(bytes.data(), std::streamsize(r.len));
    bytes.resize(size_t(in.gcount()));
    unsynced_[identityOf(r.path)].push_back({r.off, std::move(bytes)});
  }

  void synced(const std::string& path) {
    settle();
    if (std::filesystem::is_directory(path)) {
      if (!std::filesystem::equivalent(path, dir_)) return;
      names_.clear();
      for (const auto& e : std::filesystem::directory_iterator(dir_))
        names_[e.path().filename().string()] = identityOf(e.path().string());
    } else {
      const Identity id = identityOf(path);
      kept_[id] = readFile(path);
      unsynced_.erase(id);
    }
    writeVariants("after sync " + std::to_string(++syncs_));
  }

  static void apply(std::string& content, const Write& w) {
    if (content.size() < w.off + w.bytes.size()) content.resize(w.off + w.bytes.size(), '\0');
    content.replace(w.off, w.bytes.size(), w.bytes);
  }

  void writeVariants(const std::string& when) {
    if (variantsDir_.empty()) return;
    for (const auto& [name, id] : names_) {
      auto it = unsynced_.find(id);
      if (it == unsynced_.end()) continue;
      const std::vector<Write>& writes = it->second;
      const std::string base = keptOf(id);
      const std::string of = " of " + std::to_string(writes.size()) + " unsynced, " + when + ")";
      for (size_t i = 0; i < writes.size(); ++i) {
        std::string one = base;
        apply(one, writes[i]);
        writeVariant(name, one, name + " (keeps write " + std::to_string(i + 1) + of);
      }
      std::string first = base;
      for (size_t n = 0; n < writes.size(); ++n) {
        apply(first, writes[n]);
        if (n > 0) writeVariant(name, first, name + " (keeps writes 1-" + std::to_string(n + 1) + of);
      }
    }
  }

  // The disk with `name` holding `content`, unless one like it was written before; its directory
  // is named by `what`.
  void writeVariant(const std::string& name, const std::string& content, const std::string& what) {
    size_t hash = 0;
    for (const auto& [n, id] : names_) {
      const std::string c = n == name ? content : keptOf(id);
      hash = hash * 1000003 ^ std::hash<std::string>()(n);
      hash = hash * 1000003 ^ std::hash<std::string>()(c);
    }
    if (!seen_.insert(hash).second) return;
    const std::string into = variantsDir_ + "/" + std::to_string(variants_++) + " " + what;
    std::filesystem::create_directory(into);
    for (const auto& [n, id] : names_)
      std::ofstream(into + "/" + n, std::ios::binary) << (n == name ? content : keptOf(id));
  }

  std::string dir_;
  std::string variantsDir_;
  std::map<std::string, Identity> names_;
  std::map<Identity, std::string> kept_;
  std::map<Identity, std::vector<Write>> unsynced_;
  std::optional<Reported> reported_;
  std::set<size_t> seen_;
  int variants_ = 0;
  int syncs_ = 0;
};

}  // namespace rt::db::testing
