// Test helper: the disks a power cut may leave of a directory tree, as ext4 in its ordered mode
// leaves them, built from a recording of what the programs did to it.
//
// Use:
//   test_support::PowerCutDisk disk(dir);   // follows `dir` (and its subdirectories) from now on
//   ... the work: table writes, journals, renames, syncs ...
//   disk.stop();                            // takes in the last changes; follows no more
//   disk.forEachState([&](const test_support::PowerCutState& s) {
//     SCOPED_TRACE(s.what);
//     TempDir into;
//     s.writeTo(into.path());               // the disk as the power cut left it
//     ... open it, run again, check ...
//   });
//
// What it records: every call of rt::db::File that changes the disk announces itself through
// File's change observer (writes, also those through the mapped header page, creations,
// truncations, renames, removals by File::remove) and every file and directory sync through its
// sync observer. At each announcement the tree is compared with what the disk model last saw, so
// that changes made by other calls (an ofstream, std::filesystem::copy_file, ::unlink) are
// taken in too, in the order of the announced calls around them. Syncs made outside File (memory
// files, ::fsync) are not seen: what they wrote counts as unsynced, which can only lose more.
// Symbolic links are not followed and not kept; a renamed directory is not followed.
//
// The model of the disk (ext4, data=ordered):
//   - A file's data is kept or lost per 4 KiB page: each change of a page is a piece, and a page
//     written back carries every earlier change of it, so a page keeps its pieces up to some point.
//   - A file's size is kept apart from its pages: a page may reach the disk while the size that
//     an append gave the file does not (the file then ends where it ended). A size that reached
//     the disk brings the data up to it (ordered mode writes that data before it).
//   - Directory operations (creations, renames, removals) reach the disk in their order: a state
//     keeps a prefix of them. A name may thus be kept without any of its file's data.
//   - A file sync (fdatasync) puts that file's data and size on the disk, and, as ext4 commits its
//     journal then, every earlier directory operation (Options::fileSyncKeepsDirectories). It does
//     not carry the file's times: only a full sync (fsync) would, and File makes none of a file, so
//     a file's time on the disk is the one it had when followed from, or one an unsynced change
//     that a state keeps brings with it. A
//     directory sync puts every earlier directory operation on the disk. A sync of a range
//     (File::writeDurably) puts the pages of that range on the disk, with the size up to them at
//     least, and nothing else: the file's other pages stay as unsynced as they were.
//
//   - A failed sync (syncFailed; failingSyncs tells the model of it) puts nothing on the disk and
//     drops the file's pages written since its last sync for good, as Linux does after a failed
//     writeback: it marks them clean, so the cache still reads them, no later sync carries them
//     and no power cut keeps them (a size the file grew by stays pending: the disk may keep it with
//     zeros or older bytes in the pages). A page written again afterwards, even with the same
//     bytes, is dirty again (writing(), which failingSyncs calls for every write).
//   - A tree a killed process left (Options::onDisk): the files' bytes as the cache holds them, of
//     which the disk holds only what is given there; the difference is unsynced from the start.
//
// The moments the power may go (points): before each announced call, after each sync, and at
// stop(). The states built at a point are bounded, not every combination: all unsynced lost; all
// kept (what a kill leaves); each piece lost alone; each piece kept alone; each file's pieces kept
// alone and lost alone; each prefix of the directory operations (with the data kept, and lost);
// each prefix in the order the changes were made (write-back in order); and a few at random
// (Options::randomStates, seeded by Options::seed and the point). Equal disks are given once.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/db/file.h"
#include "runtime/db/machine_boot.h"

namespace test_support {

// One disk a power cut may leave.
struct PowerCutState {
  // Which moment and which choice of kept and lost changes, for a failure's message.
  std::string what;
  // Every name the disk keeps, relative to the followed directory: a file with its bytes, a
  // directory with none.
  std::map<std::string, std::optional<std::string>> names;
  // The files' times of last change as the disk keeps them (nanoseconds since the epoch), for
  // programs that compare them (the installer's note of a file it saved).
  std::map<std::string, int64_t> modified;

  // The bytes of the file `rel` (relative to the followed directory); none when it has no name.
  std::optional<std::string> file(const std::string& rel) const {
    auto it = names.find(rel);
    return it == names.end() ? std::nullopt : it->second;
  }

  // Makes `dir` hold this disk and nothing else; the programs run from now on as after the
  // machine started again.
  void writeTo(const std::string& dir) const {
    namespace fs = std::filesystem;
    rt::db::testing::startNewBoot();
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    for (const auto& [rel, bytes] : names) {
      const fs::path p = fs::path(dir) / rel;
      if (!bytes) {
        fs::create_directories(p);
        continue;
      }
      fs::create_directories(p.parent_path());
      std::ofstream(p, std::ios::binary) << *bytes;
      auto at = modified.find(rel);
      if (at != modified.end()) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(at->second / 1000000000), long(at->second % 1000000000)}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
      }
    }
  }
};

class PowerCutDisk {
 public:
  struct Options {
    // ext4: a file's sync commits the file system's journal, with every directory operation
    // made before it. False: only a directory sync keeps them.
    bool fileSyncKeepsDirectories = true;
    // States chosen at random at each point, beside the ones every point gets.
    int randomStates = 4;
    uint32_t seed = 1;
    // Files (relative to the followed directory) whose bytes on the disk are these, not the ones
    // the tree shows now: a process killed before it synced them. Their pages that differ are
    // unsynced from the start.
    std::map<std::string, std::string> onDisk;
  };

  explicit PowerCutDisk(const std::string& root) : PowerCutDisk(root, Options()) {}
  PowerCutDisk(const std::string& root, Options options)
      : root_(std::filesystem::canonical(root)), options_(options) {
    for (const auto& [rel, entry] : walk()) {
      const int node = nodeOf(entry);
      Node& n = nodes_[size_t(node)];
      if (!n.dir) {
        n.now = readAll(root_ / rel);
        n.synced = {{-1, n.now}};
        n.syncedModified = {entry.modified};
        auto disk = options_.onDisk.find(rel);
        if (disk != options_.onDisk.end()) {
          // The cache's bytes are pieces made before the first point, and no sync carried them.
          std::string cached = std::move(n.now);
          n.now = disk->second;
          n.synced = {{kBeforeAll - 1, disk->second}};
          record(kBeforeAll, node, std::move(cached));
        }
      }
      initial_[rel] = node;
    }
    now_ = initial_;
    rt::db::File::setChangeObserver([this](const std::string& path) { changing(path); });
    rt::db::File::setSyncObserver([this](const std::string& path) { synced(path); });
    rt::db::File::setRangeSyncObserver(
        [this](const std::string& path, uint64_t off, uint64_t len) { rangeSynced(path, off, len); });
  }
  ~PowerCutDisk() {
    if (!stopped_) unhook();
  }
  PowerCutDisk(const PowerCutDisk&) = delete;
  PowerCutDisk& operator=(const PowerCutDisk&) = delete;

  // The work is over: its last changes are taken in (the last point) and nothing more is followed.
  void stop() {
    if (stopped_) return;
    takeIn("at the end");
    unhook();
    stopped_ = true;
  }

  // A sync of `path` failed (called before it would have been made): the file's pages written
  // since its last sync never reach the disk, unless written again.
  void syncFailed(const std::string& path) {
    takeIn("before the failed sync of " + path.substr(path.find_last_of('/') + 1));
    named_.clear();
    auto it = byIdentity_.find(identityOf(path));
    if (it == byIdentity_.end()) return;
    const int point = int(points()) - 1;
    Node& n = nodes_[size_t(it->second)];
    const std::string& disk = durable(it->second, point + 1).second;
    for (size_t i : pending(point + 1)) {
      Piece& p = pieces_[i];
      if (p.node != it->second || p.isSize) continue;
      p.dropped = true;
      if (!n.lostPages.count(p.at)) n.lostPages[p.at] = p.at < disk.size() ? disk.substr(p.at, kPage) : std::string();
    }
  }
  // A write of [off, off + len) of `path` is about to be made: its pages that a failed sync dropped
  // are dirty again, whatever bytes it writes.
  void writing(const std::string& path, uint64_t off, uint64_t len) {
    auto it = byIdentity_.find(identityOf(path));
    if (it == byIdentity_.end()) return;
    Node& n = nodes_[size_t(it->second)];
    for (uint64_t at = off / kPage * kPage; at < off + std::max<uint64_t>(len, 1); at += kPage)
      if (n.lostPages.count(at)) n.dirtyAgain.insert(at);
  }
  // A fault seam for rt::db::File::setFault: the syncs `fails` picks fail with `err` and are told
  // to the model (syncFailed), and every write is (writing).
  rt::db::File::Fault failingSyncs(std::function<bool(const rt::db::File::Point&)> fails, int err = EIO) {
    return [this, fails = std::move(fails), err](const rt::db::File::Point& p) {
      if (p.call == rt::db::File::Call::Write) writing(p.path, p.off, p.len);
      if (p.call != rt::db::File::Call::Sync || !fails(p)) return 0;
      syncFailed(p.path);
      return err;
    };
  }

  // The moments the power may go, so far.
  size_t points() const { return labels_.size(); }
  const std::string& pointName(size_t point) const { return labels_[point]; }

  // Every state of every point (from point `first` on), each distinct disk once.
  void forEachState(const std::function<void(const PowerCutState&)>& check, size_t first = 0) const {
    std::set<size_t> seen;
    for (size_t p = first; p < points(); ++p) statesAt(p, seen, check);
  }
  // The states of one point, each distinct disk once.
  void forEachStateAt(size_t point, const std::function<void(const PowerCutState&)>& check) const {
    std::set<size_t> seen;
    statesAt(point, seen, check);
  }
  // How many distinct disks forEachState gives.
  size_t countStates() const {
    size_t n = 0;
    forEachState([&](const PowerCutState&) { ++n; });
    return n;
  }

  // The disk if the power went now and every unsynced change were lost.
  PowerCutState lostNow() const {
    const int at = int(points());
    return build(at, committedOps(at), pending(at), {}, "now, every unsynced change lost");
  }
  // What lostNow keeps under `path` (absolute, or relative to the working directory); none when
  // the name is not kept.
  std::optional<std::string> kept(const std::string& path) const {
    std::optional<std::string> rel = relative(path);
    return rel ? lostNow().file(*rel) : std::nullopt;
  }

 private:
  using Identity = std::pair<uint64_t, int64_t>;
  struct Entry {
    Identity id;
    bool dir;
    std::string stamp;  // size and times: a change not announced shows in them
    int64_t modified = 0;
  };
  struct Node {
    bool dir = false;
    std::string now;                                // the bytes as last seen
    std::string stamp;                              // Entry::stamp as last seen
    std::vector<std::pair<int, std::string>> synced{{-1, std::string()}};  // (point, bytes)
    std::vector<int64_t> syncedModified{0};                                   // their times
    std::vector<std::set<uint64_t>> syncedPages{{}};  // the pages a range sync put on the disk; none: all
    int64_t modified = 0;                                                    // as last seen
    // Pages a failed sync dropped (page -> what the disk holds there, up to a page), and those of
    // them written again since, to be taken in as dirty at the next point.
    std::map<uint64_t, std::string> lostPages;
    std::set<uint64_t> dirtyAgain;
  };
  // A change of one page of a file (bytes: the page as it then was, up to the file's end), or of
  // its size (`size`).
  struct Piece {
    int point;
    int node;
    bool isSize;
    uint64_t at;  // page offset, or the new size
    std::string bytes;
    int64_t modified;  // the file's time of last change once it was made
    bool dropped = false;  // a failed sync marked it clean: never on the disk
  };
  // A directory operation: from empty, a creation; to empty, a removal; both, a rename.
  struct Op {
    int point;
    std::string from, to;
    int node;
  };
  static constexpr uint64_t kPage = 4096;
  // The point of the pieces of Options::onDisk: before every point.
  static constexpr int kBeforeAll = -1;

  void unhook() {
    rt::db::File::setChangeObserver({});
    rt::db::File::setSyncObserver({});
    rt::db::File::setRangeSyncObserver({});
  }

  static Identity identityOf(const std::filesystem::path& p, bool* dir = nullptr, std::string* stamp = nullptr,
                             int64_t* modified = nullptr) {
    struct statx st;
    if (::statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW,
                STATX_INO | STATX_BTIME | STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME, &st) != 0)
      return {0, 0};
    if (dir) *dir = S_ISDIR(st.stx_mode);
    if (modified) *modified = st.stx_mtime.tv_sec * 1000000000LL + st.stx_mtime.tv_nsec;
    if (stamp)
      *stamp = std::to_string(st.stx_size) + "/" + std::to_string(st.stx_mtime.tv_sec) + "." +
               std::to_string(st.stx_mtime.tv_nsec) + "/" + std::to_string(st.stx_ctime.tv_sec) + "." +
               std::to_string(st.stx_ctime.tv_nsec);
    const int64_t born = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec * 1000000000LL + st.stx_btime.tv_nsec : 0;
    return {st.stx_ino, born};
  }

  static std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // The tree as it is: relative name -> entry (symbolic links left out).
  std::map<std::string, Entry> walk() const {
    namespace fs = std::filesystem;
    std::map<std::string, Entry> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_symlink(ec)) continue;
      Entry e;
      e.id = identityOf(it->path(), &e.dir, &e.stamp, &e.modified);
      if (e.id.first == 0) continue;  // gone meanwhile
      out[it->path().lexically_relative(root_).string()] = e;
    }
    return out;
  }

  int nodeOf(const Entry& e) {
    auto it = byIdentity_.find(e.id);
    if (it != byIdentity_.end()) return it->second;
    Node n;
    n.dir = e.dir;
    n.stamp = e.stamp;
    n.modified = e.modified;
    nodes_.push_back(std::move(n));
    return byIdentity_[e.id] = int(nodes_.size() - 1);
  }

  std::optional<std::string> relative(const std::string& path) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return std::nullopt;
    const fs::path rel = p.lexically_relative(root_);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return rel.string();
  }

  void changing(const std::string& path) {
    takeIn("before a change of " + path.substr(path.find_last_of('/') + 1));
    named_.clear();
    if (std::optional<std::string> rel = relative(path)) named_.insert(*rel);
  }

  void synced(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    takeIn("before the sync of " + name + " is done");
    named_.clear();
    const int point = int(points()) - 1;
    bool dir = false;
    const Identity id = identityOf(path, &dir);
    auto it = byIdentity_.find(id);
    if (!dir && it != byIdentity_.end()) {
      record(point, it->second, readAll(path));  // what was written is what was synced
      Node& n = nodes_[size_t(it->second)];
      n.synced.emplace_back(point, withoutLostPages(n));
      n.syncedModified.push_back(n.syncedModified.back());  // a data sync: the time stays as it was
      n.syncedPages.emplace_back();
    }
    if (dir || options_.fileSyncKeepsDirectories) commits_.emplace_back(point, ops_.size());
  }

  // The pages of [off, off + len) as they are now on the disk, over what was on it before; the
  // directory operations are not counted as kept (ext4 commits its journal only when the file's
  // size or blocks need it).
  void rangeSynced(const std::string& path, uint64_t off, uint64_t len) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    takeIn("before the sync of a range of " + name + " is done");
    named_.clear();
    const int point = int(points()) - 1;
    auto it = byIdentity_.find(identityOf(path));
    if (it == byIdentity_.end()) return;
    record(point, it->second, readAll(path));
    Node& n = nodes_[size_t(it->second)];
    std::string bytes = n.synced.back().second;
    std::set<uint64_t> pages;
    for (uint64_t at = off / kPage * kPage; at < off + len && at < n.now.size(); at += kPage) {
      const std::string page = n.now.substr(at, kPage);
      if (bytes.size() < at + page.size()) bytes.resize(at + page.size(), '\0');
      bytes.replace(at, page.size(), page);
      pages.insert(at);
    }
    n.synced.emplace_back(point, std::move(bytes));
    n.syncedModified.push_back(n.syncedModified.back());
    n.syncedPages.push_back(std::move(pages));
  }

  // The bytes of the file as the cache holds them, with the pages a failed sync dropped as the
  // disk holds them.
  static std::string withoutLostPages(const Node& n) {
    std::string bytes = n.now;
    for (const auto& [at, disk] : n.lostPages) {
      if (at >= bytes.size()) continue;
      const size_t len = std::min<size_t>(kPage, bytes.size() - at);
      std::string page = disk.substr(0, len);
      page.resize(len, '\0');
      bytes.replace(at, len, page);
    }
    return bytes;
  }

  // A new point: the tree compared with what was last seen, the differences recorded at it.
  void takeIn(std::string label) {
    const int point = int(labels_.size());
    labels_.push_back(std::move(label));
    const std::map<std::string, Entry> seen = walk();
    const size_t known = nodes_.size();
    std::map<std::string, int> after;
    for (const auto& [rel, e] : seen) after[rel] = nodeOf(e);
    std::map<int, std::string> before;  // node -> its name as last seen
    for (const auto& [rel, node] : now_) before[node] = rel;
    std::map<int, std::string> where;
    for (const auto& [rel, node] : after) where[node] = rel;
    auto renamedInto = [&](const std::string& rel, int node) {
      auto b = before.find(node);
      return b != before.end() && b->second != rel;
    };
    // Names whose file went away altogether (unless a rename replaced it), deepest first; then
    // names that appeared or moved, shallowest first.
    for (auto it = now_.rbegin(); it != now_.rend(); ++it) {
      auto a = after.find(it->first);
      if (a != after.end() && (a->second == it->second || renamedInto(a->first, a->second))) continue;
      if (!where.count(it->second)) ops_.push_back({point, it->first, {}, it->second});
    }
    for (const auto& [rel, node] : after) {
      auto was = now_.find(rel);
      if (was != now_.end() && was->second == node) continue;
      if (renamedInto(rel, node)) ops_.push_back({point, before[node], rel, node});
      else ops_.push_back({point, {}, rel, node});
    }
    now_ = std::move(after);
    // The bytes of files announced since, or whose size or times moved.
    for (const auto& [rel, e] : seen) {
      const int node = now_[rel];
      Node& n = nodes_[size_t(node)];
      if (n.dir || (n.stamp == e.stamp && !named_.count(rel) && size_t(node) < known)) continue;
      n.stamp = e.stamp;
      n.modified = e.modified;
      record(point, node, readAll(root_ / rel));
    }
    // Dropped pages written again: dirty once more, with the bytes the cache holds.
    for (size_t node = 0; node < nodes_.size(); ++node) {
      Node& n = nodes_[node];
      for (uint64_t at : n.dirtyAgain) {
        if (!n.lostPages.erase(at) || at >= n.now.size()) continue;
        pieces_.push_back({point, int(node), false, at, n.now.substr(at, kPage), n.modified});
      }
      n.dirtyAgain.clear();
    }
  }

  void record(int point, int node, std::string bytes) {
    Node& n = nodes_[size_t(node)];
    if (bytes == n.now) return;
    if (bytes.size() != n.now.size()) pieces_.push_back({point, node, true, bytes.size(), {}, n.modified});
    for (uint64_t at = 0; at < bytes.size(); at += kPage) {
      const std::string page = bytes.substr(at, kPage);
      if (at >= n.now.size() || n.now.compare(at, kPage, page) != 0) {
        pieces_.push_back({point, node, false, at, page, n.modified});
        n.lostPages.erase(at);  // dirty again with its new bytes
        n.dirtyAgain.erase(at);
      }
    }
    n.now = std::move(bytes);
  }

  // The bytes of `node` on the disk at `point` (its last sync before it) and that sync's point.
  const std::pair<int, std::string>& durable(int node, int point) const {
    const auto& s = nodes_[size_t(node)].synced;
    auto it = std::find_if(s.rbegin(), s.rend(), [&](const auto& v) { return v.first < point; });
    return it == s.rend() ? s.front() : *it;
  }
  int64_t durableModified(int node, int point) const {
    const auto& s = nodes_[size_t(node)].synced;
    for (size_t i = s.size(); i-- > 0;)
      if (s[i].first < point) return nodes_[size_t(node)].syncedModified[i];
    return nodes_[size_t(node)].syncedModified.front();
  }
  size_t committedOps(int point) const {
    size_t n = 0;
    for (const auto& [at, count] : commits_)
      if (at < point) n = count;
    return n;
  }
  size_t visibleOps(int point) const {
    return size_t(std::count_if(ops_.begin(), ops_.end(), [&](const Op& o) { return o.point <= point; }));
  }
  // The pieces made up to `point` and not synced before it, in their order: not by a sync of the
  // whole file, nor by a sync of a range holding their page.
  std::vector<size_t> pending(int point) const {
    std::vector<size_t> out;
    for (size_t i = 0; i < pieces_.size(); ++i) {
      const Piece& p = pieces_[i];
      if (p.point > point || p.dropped) continue;
      const Node& n = nodes_[size_t(p.node)];
      bool synced = false;
      for (size_t s = 0; s < n.synced.size() && !synced; ++s) {
        const int at = n.synced[s].first;
        synced = at < point && p.point <= at &&
                 (n.syncedPages[s].empty() || (!p.isSize && n.syncedPages[s].count(p.at)));
      }
      if (!synced) out.push_back(i);
    }
    return out;
  }

  // The disk at `point` with the first `ops` directory operations and, of the pending pieces,
  // those whose place in `kept` is true (missing: false).
  PowerCutState build(int point, size_t ops, const std::vector<size_t>& pend, const std::vector<bool>& kept,
                      std::string what) const {
    std::map<std::string, int> names = initial_;
    for (size_t i = 0; i < ops; ++i) {
      const Op& o = ops_[i];
      if (!o.from.empty()) names.erase(o.from);
      if (!o.to.empty()) names[o.to] = o.node;
    }
    PowerCutState s{std::move(what), {}, {}};
    std::map<int, std::vector<std::pair<size_t, bool>>> byNode;  // node -> (piece, kept)
    for (size_t i = 0; i < pend.size(); ++i) byNode[pieces_[pend[i]].node].emplace_back(pend[i], i < kept.size() && kept[i]);
    for (const auto& [rel, node] : names) {
      if (nodes_[size_t(node)].dir) {
        s.names[rel] = std::nullopt;
        continue;
      }
      auto it = byNode.find(node);
      int64_t modified = durableModified(node, point);
      s.names[rel] = contentOf(durable(node, point).second,
                               it == byNode.end() ? std::vector<std::pair<size_t, bool>>() : it->second, modified);
      if (modified != 0) s.modified[rel] = modified;
    }
    return s;
  }

  // A file's bytes: its synced bytes with the pieces kept, as the disk can keep them.
  std::string contentOf(std::string bytes, const std::vector<std::pair<size_t, bool>>& pieces, int64_t& modified) const {
    const uint64_t base = bytes.size();
    // The size: its changes kept up to the first lost one.
    uint64_t size = base;
    int sizeUpTo = -1;
    for (const auto& [i, kept] : pieces) {
      if (!pieces_[i].isSize) continue;
      if (!kept) break;
      size = pieces_[i].at;
      sizeUpTo = pieces_[i].point;
      modified = std::max(modified, pieces_[i].modified);
    }
    // Per page, its changes up to the first lost one, or up to the last one the size needs.
    std::map<uint64_t, size_t> lead, needed;  // page -> pieces kept
    std::map<uint64_t, size_t> count;
    std::set<uint64_t> stopped;
    for (const auto& [i, kept] : pieces) {
      const Piece& p = pieces_[i];
      if (p.isSize) continue;
      const size_t nth = ++count[p.at];
      if (kept && !stopped.count(p.at)) lead[p.at] = nth;
      else stopped.insert(p.at);
      if (p.point <= sizeUpTo && p.at + p.bytes.size() > base) needed[p.at] = nth;
    }
    std::map<uint64_t, size_t> applied;
    for (const auto& [i, kept] : pieces) {
      const Piece& p = pieces_[i];
      if (p.isSize) continue;
      if (++applied[p.at] > std::max(lead[p.at], needed[p.at])) continue;
      if (bytes.size() < p.at + p.bytes.size()) bytes.resize(p.at + p.bytes.size(), '\0');
      bytes.replace(p.at, p.bytes.size(), p.bytes);
      modified = std::max(modified, p.modified);
    }
    bytes.resize(size, '\0');
    return bytes;
  }

  void statesAt(size_t at, std::set<size_t>& seen, const std::function<void(const PowerCutState&)>& check) const {
    const int point = int(at);
    const size_t done = committedOps(point), made = visibleOps(point);
    const std::vector<size_t> pend = pending(point);
    const std::string where = "power cut " + labels_[at] + " (point " + std::to_string(at) + "): ";
    auto give = [&](size_t ops, const std::vector<bool>& kept, const std::string& what) {
      PowerCutState s = build(point, ops, pend, kept, where + what);
      size_t h = 0;
      for (const auto& [rel, bytes] : s.names) {
        h = h * 1000003 ^ std::hash<std::string>()(rel);
        h = h * 1000003 ^ (bytes ? std::hash<std::string>()(*bytes) : 7);
      }
      if (seen.insert(h).second) check(s);
    };
    auto nameOf = [&](size_t i) {
      const Piece& p = pieces_[pend[i]];
      std::string name = "?";
      for (const auto& [rel, node] : now_)
        if (node == p.node) name = rel;
      return name + (p.isSize ? " size " + std::to_string(p.at) : " page " + std::to_string(p.at / kPage));
    };
    const std::vector<bool> none(pend.size(), false), all(pend.size(), true);
    give(done, none, "every unsynced change lost");
    give(made, all, "every change kept");
    for (size_t i = 0; i < pend.size(); ++i) {
      std::vector<bool> k = all;
      k[i] = false;
      give(made, k, "lost alone: " + nameOf(i));
      k = none;
      k[i] = true;
      give(made, k, "kept alone: " + nameOf(i));
    }
    std::set<int> files;
    for (size_t i : pend) files.insert(pieces_[i].node);
    for (int f : files) {
      std::vector<bool> only(pend.size()), but(pend.size());
      for (size_t i = 0; i < pend.size(); ++i) only[i] = !(but[i] = pieces_[pend[i]].node != f);
      give(made, only, "one file's changes kept alone: " + nameOfNode(f));
      give(made, but, "one file's changes lost alone: " + nameOfNode(f));
    }
    for (size_t ops = done; ops < made; ++ops) {
      give(ops, all, std::to_string(ops) + " directory operations kept, data kept");
      give(ops, none, std::to_string(ops) + " directory operations kept, data lost");
    }
    // Written back in the order made: every change before the j-th pending piece.
    for (size_t j = 0; j < pend.size(); ++j) {
      const int upTo = pieces_[pend[j]].point;
      std::vector<bool> k(pend.size());
      for (size_t i = 0; i < j; ++i) k[i] = true;
      size_t ops = done;
      while (ops < made && ops_[ops].point < upTo) ++ops;
      give(ops, k, "kept in order up to " + nameOf(j));
    }
    std::mt19937 random(options_.seed * 7919u + uint32_t(at));
    for (int r = 0; r < options_.randomStates && (!pend.empty() || made > done); ++r) {
      std::vector<bool> k(pend.size());
      for (size_t i = 0; i < k.size(); ++i) k[i] = random() % 2 == 1;
      const size_t ops = done + random() % (made - done + 1);
      give(ops, k, "at random " + std::to_string(r + 1));
    }
  }

  std::string nameOfNode(int node) const {
    for (const auto& [rel, n] : now_)
      if (n == node) return rel;
    return "(removed file)";
  }

  std::filesystem::path root_;
  Options options_;
  std::vector<Node> nodes_;
  std::map<Identity, int> byIdentity_;
  std::map<std::string, int> initial_, now_;
  std::vector<Piece> pieces_;
  std::vector<Op> ops_;
  std::vector<std::pair<int, size_t>> commits_;  // (point, directory operations on the disk after it)
  std::vector<std::string> labels_;
  std::set<std::string> named_;
  bool stopped_ = false;
};

// The disk a process killed in the middle of its work leaves of a directory tree: made before
// the work (the tree then taken as on the disk), told in that process of each of its syncs
// (follow(), which writes what the sync carried beside the tree, in "<tree>.synced"), and read
// after its death (onDisk()) as PowerCutDisk::Options::onDisk: each file's bytes as its last sync
// put them on the disk, or as they were before the work when no sync of it was made ("" for a
// file the work made). What the process wrote and did not sync is then unsynced in the model.
class DiskOfAKilledProcess {
 public:
  explicit DiskOfAKilledProcess(const std::string& root)
      : root_(std::filesystem::canonical(root)), notes_(root_.string() + ".synced") {
    std::filesystem::remove_all(notes_);
    std::filesystem::create_directories(notes_);
    for (const auto& [rel, bytes] : files()) before_[rel] = bytes;
  }

  // In the process about to be killed: notes what each of its syncs puts on the disk.
  void follow() {
    rt::db::File::setSyncObserver([this](const std::string& path) { note(path, 0, UINT64_MAX); });
    rt::db::File::setRangeSyncObserver([this](const std::string& path, uint64_t off, uint64_t len) { note(path, off, len); });
  }

  // After its death: the files whose bytes on the disk differ from the tree's.
  std::map<std::string, std::string> onDisk() const {
    std::map<std::string, std::string> out;
    for (const auto& [rel, now] : files()) {
      std::string disk = diskBytes(rel);
      if (disk != now) out[rel] = std::move(disk);
    }
    return out;
  }

 private:
  static constexpr uint64_t kPage = 4096;

  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec) && !it->is_symlink(ec))
        out[it->path().lexically_relative(root_).string()] = readAll(it->path());
    return out;
  }
  static std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::string diskBytes(const std::string& rel) const {
    const std::filesystem::path noted = notes_ / rel;
    if (std::filesystem::exists(noted)) return readAll(noted);
    auto it = before_.find(rel);
    return it == before_.end() ? std::string() : it->second;
  }
  void note(const std::string& path, uint64_t off, uint64_t len) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    const std::filesystem::path rel = p.lexically_relative(root_);
    if (ec || rel.empty() || *rel.begin() == ".." || !std::filesystem::is_regular_file(p, ec)) return;
    const std::string now = readAll(p);
    std::string disk = now;
    if (len != UINT64_MAX) {  // a range sync: its pages alone
      disk = diskBytes(rel.string());
      for (uint64_t at = off / kPage * kPage; at < off + len && at < now.size(); at += kPage) {
        const std::string page = now.substr(at, kPage);
        if (disk.size() < at + page.size()) disk.resize(at + page.size(), '\0');
        disk.replace(at, page.size(), page);
      }
    }
    std::filesystem::create_directories((notes_ / rel).parent_path());
    std::ofstream(notes_ / rel, std::ios::binary | std::ios::trunc) << disk;
  }

  std::filesystem::path root_, notes_;
  std::map<std::string, std::string> before_;
};

}  // namespace test_support
