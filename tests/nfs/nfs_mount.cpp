// One workstation's mount of a shared directory, with the locks and (on demand) the cache an NFS
// client gives it: a FUSE file system that passes every call through to the directory it serves.
//
// Files are known by what they are, not by their names: each inode of the mount holds the served
// file itself (an O_PATH descriptor), so an open file's attributes are always its own, and a name
// another mount renamed a new file over leads to a new inode once it is looked up again.
//
// Locks go to the served files as the NFS client sends them to its server:
//   - a byte-range lock goes to the file with the caller's lock owner (the open file for an OFD
//     lock, the process for a classic POSIX lock): each owner has a descriptor of its own on the
//     served file while one of its openings lives, on which the lock is taken as an OFD lock, so
//     the owners of every mount of the directory (and processes working on the directory itself)
//     meet as clients meet on the server; F_GETLK asks the served file of the locks that live;
//   - a flock() becomes a byte-range lock over the whole file, owned by the open file (the same
//     owner as that file's OFD locks, so their unlocks cut holes into it), and an exclusive one
//     is refused to a descriptor not open for writing.
//
// With --cache=SECONDS the mount caches as the Linux NFS client does: a file's attributes (size,
// times) and the pages read or written are kept that long, a name's file is kept (the kernel's
// entry cache) and so is a name's absence; what is kept is dropped only when it expires, when the
// file is opened (close-to-open: its attributes and pages; a file the name no longer stands for is
// stale and the name looked up again) or a lock on it is granted, and a name's absence when its
// directory is opened. Reads end at the cached size; a page read from the served file brings its
// attributes along, as a read from the server does. Without it nothing is cached.
// With --noac (the NFS mount option) no attribute is kept: pages are kept, and every read asks
// the server whether the file changed since; no name is kept. --negative=SECONDS keeps a name's
// absence that long (given after --cache or --noac, it sets that alone).
//
// With --windows the locks are those of an SMB server (Windows, or Samba with its default
// mandatory locking): each belongs to the handle (the opening) that took it, whoever the caller
// names as its owner, and a read or write that meets another handle's lock fails (see
// lockedAgainst).
//
// With --faults=FILE the server fails chosen calls on chosen files for a moment (see faultOf).
//
//   nfs_mount [--cache=SECONDS] [--noac] [--negative=SECONDS] [--windows] [--faults=FILE]
//             SERVED_DIR MOUNTPOINT [fuse options]   (-f: foreground)
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fuse_lowlevel.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPage = 4096;

// What the client keeps, and for how long (0: nothing).
double attrSeconds = 0;    // a file's attributes
double nameSeconds = 0;    // a name's file (the kernel's entry cache)
double absentSeconds = 0;  // a name's absence
bool keepPages = false;    // pages read or written, revalidated by the attributes
bool windowsLocks = false; // --windows
std::string faultsFile;    // --faults

bool fresh(Clock::time_point at, double seconds) {
  return Clock::now() - at < std::chrono::duration<double>(seconds);
}

struct Inode {
  int fd = -1;  // O_PATH
  dev_t dev = 0;
  ino_t ino = 0;
  uint64_t lookups = 0;
  // The client cache (--cache).
  bool attrKept = false;
  struct stat attr {};
  Clock::time_point attrAt;
  std::map<uint64_t, std::string> pages;  // page number -> its bytes
  std::map<std::string, Clock::time_point> absent;  // a directory's names found missing
};

// A byte range [from, to) a handle holds locked (--windows).
struct Range {
  uint64_t from, to;
  bool exclusive;
};

struct Handle {
  int fd;
  bool writable;
  Inode* inode;
  std::set<uint64_t> owners;  // lock owners that locked through this handle
  std::vector<Range> held;    // --windows: the ranges this handle locked
};

struct OwnerFd {
  int fd;
  int users;  // handles of this owner still open
};

std::mutex mutex;  // guards everything below and every Inode's cache
Inode root;
std::map<std::pair<dev_t, ino_t>, Inode*> inodes;
std::map<std::tuple<dev_t, ino_t, uint64_t>, OwnerFd> ownerFds;

Inode* inodeOf(fuse_ino_t ino) { return ino == FUSE_ROOT_ID ? &root : reinterpret_cast<Inode*>(ino); }
Handle* handleOf(fuse_file_info* fi) { return reinterpret_cast<Handle*>(fi->fh); }
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// --- the server's failures (--faults=FILE) ---
// The file holds lines "CALL NAME ERROR [COUNT]": the call (lookup, open, create, read, write,
// fsync, lock, opendir, rename, unlink) on a file whose name matches NAME (a shell pattern, any
// letter case) fails with ERROR (EIO, ESTALE, EACCES, EAGAIN, ENOLCK or a number), COUNT times
// (always when not given). It is read again whenever it changes; a missing file fails nothing.
struct FaultRule {
  std::string call, pattern;
  int error;
  int left;  // -1: always
};
std::mutex faultMutex;
std::vector<FaultRule> faultRules;
struct stat faultsSeen {};

int errorNamed(const std::string& name) {
  static const std::map<std::string, int> names{
      {"EIO", EIO}, {"ESTALE", ESTALE}, {"EACCES", EACCES}, {"EAGAIN", EAGAIN}, {"ENOLCK", ENOLCK}};
  auto it = names.find(name);
  return it != names.end() ? it->second : std::atoi(name.c_str());
}

void readFaults(const struct stat& st) {
  faultRules.clear();
  faultsSeen = st;
  FILE* f = std::fopen(faultsFile.c_str(), "r");
  if (!f) return;
  char call[32], pattern[256], error[32];
  int count;
  char line[400];
  while (std::fgets(line, sizeof line, f)) {
    const int n = std::sscanf(line, "%31s %255s %31s %d", call, pattern, error, &count);
    if (n >= 3) faultRules.push_back({call, pattern, errorNamed(error), n == 4 ? count : -1});
  }
  std::fclose(f);
}

// The error the server gives `call` on the file named `name`, 0 when none.
int faultOf(const char* call, const std::string& name) {
  if (faultsFile.empty()) return 0;
  std::lock_guard<std::mutex> g(faultMutex);
  struct stat st;
  if (::stat(faultsFile.c_str(), &st) != 0) {
    faultRules.clear();
    faultsSeen = {};
    return 0;
  }
  if (st.st_ino != faultsSeen.st_ino || st.st_size != faultsSeen.st_size ||
      st.st_mtim.tv_sec != faultsSeen.st_mtim.tv_sec || st.st_mtim.tv_nsec != faultsSeen.st_mtim.tv_nsec)
    readFaults(st);
  const std::string base = name.substr(name.find_last_of('/') + 1);
  for (FaultRule& r : faultRules)
    if (r.left != 0 && r.call == call && ::fnmatch(r.pattern.c_str(), base.c_str(), FNM_CASEFOLD) == 0) {
      if (r.left > 0) --r.left;
      return r.error;
    }
  return 0;
}

// The same for a file the mount holds.
int faultOf(const char* call, const Inode* i) {
  if (faultsFile.empty()) return 0;
  char buf[PATH_MAX + 1];
  const ssize_t n = ::readlink(procPath(i->fd).c_str(), buf, sizeof buf - 1);
  return faultOf(call, std::string(buf, size_t(std::max<ssize_t>(n, 0))));
}

void dropCache(Inode* i) {
  i->attrKept = false;
  i->pages.clear();
}

// The attributes the client answers with: kept ones while they are fresh.
int attrOf(Inode* i, struct stat* st) {
  if (attrSeconds > 0 && i->attrKept && fresh(i->attrAt, attrSeconds)) {
    *st = i->attr;
    return 0;
  }
  if (::fstatat(i->fd, "", st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) return -errno;
  if (keepPages) {
    // Revalidation: pages of a file changed since they were read are no longer trusted.
    if (i->attrKept && (i->attr.st_size != st->st_size || i->attr.st_mtim.tv_nsec != st->st_mtim.tv_nsec ||
                        i->attr.st_mtim.tv_sec != st->st_mtim.tv_sec))
      i->pages.clear();
    i->attr = *st;
    i->attrKept = true;
    i->attrAt = Clock::now();
  }
  return 0;
}

double entryTimeout() { return nameSeconds; }

// Looks `name` up in `parent`: the entry, or an errno.
int lookupEntry(Inode* parent, const char* name, fuse_entry_param* e) {
  std::memset(e, 0, sizeof *e);
  if (int err = faultOf("lookup", name)) return err;
  std::lock_guard<std::mutex> g(mutex);
  if (absentSeconds > 0) {
    auto it = parent->absent.find(name);
    if (it != parent->absent.end()) {
      if (fresh(it->second, absentSeconds)) return ENOENT;
      parent->absent.erase(it);
    }
  }
  int fd = ::openat(parent->fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT && absentSeconds > 0) parent->absent[name] = Clock::now();
    return err;
  }
  struct stat st;
  if (::fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  Inode*& slot = inodes[{st.st_dev, st.st_ino}];
  if (slot) {
    ::close(fd);
  } else {
    slot = new Inode;
    slot->fd = fd;
    slot->dev = st.st_dev;
    slot->ino = st.st_ino;
  }
  ++slot->lookups;
  attrOf(slot, &e->attr);
  e->ino = reinterpret_cast<fuse_ino_t>(slot);
  e->attr_timeout = 0;  // attributes are kept here, where an open or a lock can drop them
  e->entry_timeout = entryTimeout();
  return 0;
}

void replyEntry(fuse_req_t req, Inode* parent, const char* name) {
  fuse_entry_param e;
  int err = lookupEntry(parent, name, &e);
  if (err) fuse_reply_err(req, err);
  else fuse_reply_entry(req, &e);
}

// This mount's own change of a name: its absence is no longer kept.
void named(Inode* parent, const char* name) {
  std::lock_guard<std::mutex> g(mutex);
  parent->absent.erase(name);
}

void forgetOne(fuse_ino_t ino, uint64_t n) {
  Inode* i = inodeOf(ino);
  if (i == &root) return;
  std::lock_guard<std::mutex> g(mutex);
  if (i->lookups > n) {
    i->lookups -= n;
    return;
  }
  inodes.erase({i->dev, i->ino});
  ::close(i->fd);
  delete i;
}

// The descriptor of the served file that holds `owner`'s locks; made when `make`.
int ownerFd(Handle* h, uint64_t owner, bool make) {
  std::lock_guard<std::mutex> g(mutex);
  const auto key = std::make_tuple(h->inode->dev, h->inode->ino, owner);
  if (auto it = ownerFds.find(key); it != ownerFds.end()) {
    if (h->owners.insert(owner).second) ++it->second.users;
    return it->second.fd;
  }
  if (!make) return -1;
  // The same file as the handle's, even when its name now stands for another one.
  int fd = ::open(procPath(h->fd).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(procPath(h->fd).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ownerFds[key] = {fd, 1};
  h->owners.insert(owner);
  return fd;
}

// The handle's owners lose it: an owner's descriptor (and with it its locks) goes with its last
// opening. A process's locks ended at its close of the file already (the flush).
void dropOwners(Handle* h) {
  std::lock_guard<std::mutex> g(mutex);
  for (uint64_t owner : h->owners) {
    auto it = ownerFds.find(std::make_tuple(h->inode->dev, h->inode->ino, owner));
    if (it == ownerFds.end() || --it->second.users > 0) continue;
    ::close(it->second.fd);
    ownerFds.erase(it);
  }
}

// --- Windows-style locks (--windows) ---
// A lock belongs to the handle that took it (not to the process or the open file the caller
// names), lasts until it is given back or the handle closes, and is mandatory: a read overlapping
// a range another handle locked exclusively, and a write overlapping any lock of another handle or
// a shared lock of the writing handle itself, fail with EACCES.
uint64_t ownerKey(Handle* h, fuse_file_info* fi) {
  return windowsLocks ? reinterpret_cast<uint64_t>(h) : fi->lock_owner;
}

// Notes the handle's lock (or unlock, F_UNLCK) of [from, to), as the lock call replaces what the
// handle held there.
void noteLock(Handle* h, uint64_t from, uint64_t to, short type) {
  std::lock_guard<std::mutex> g(mutex);
  std::vector<Range> kept;
  for (const Range& r : h->held) {
    if (r.to <= from || r.from >= to) {
      kept.push_back(r);
      continue;
    }
    if (r.from < from) kept.push_back({r.from, from, r.exclusive});
    if (r.to > to) kept.push_back({to, r.to, r.exclusive});
  }
  if (type != F_UNLCK) kept.push_back({from, to, type == F_WRLCK});
  h->held = std::move(kept);
}

// EACCES when a lock refuses the handle's read (or write) of n bytes at off, 0 when none does.
int lockedAgainst(Handle* h, uint64_t off, size_t n, bool write) {
  if (!windowsLocks || n == 0) return 0;
  int fd = h->fd;  // holds no lock: it meets every owner's
  {
    std::lock_guard<std::mutex> g(mutex);
    auto it = ownerFds.find(std::make_tuple(h->inode->dev, h->inode->ino, reinterpret_cast<uint64_t>(h)));
    if (it != ownerFds.end()) fd = it->second.fd;  // the handle's own locks never meet it
    if (write)
      for (const Range& r : h->held)
        if (!r.exclusive && r.from < off + n && off < r.to) return EACCES;
  }
  struct flock l;
  std::memset(&l, 0, sizeof l);
  l.l_type = write ? F_WRLCK : F_RDLCK;
  l.l_whence = SEEK_SET;
  l.l_start = off_t(off);
  l.l_len = off_t(n);
  if (::fcntl(fd, F_OFD_GETLK, &l) != 0) return errno;
  return l.l_type == F_UNLCK ? 0 : EACCES;
}

// A granted lock is where the client revalidates what it keeps of the file.
void lockGranted(Inode* i) {
  std::lock_guard<std::mutex> g(mutex);
  dropCache(i);
}

void replyOpened(fuse_req_t req, Inode* i, int fd, fuse_file_info* fi, const fuse_entry_param* created) {
  fi->fh = reinterpret_cast<uint64_t>(new Handle{fd, (fi->flags & O_ACCMODE) != O_RDONLY, i, {}, {}});
  fi->direct_io = 1;  // pages are kept here, not in the kernel
  int r = created ? fuse_reply_create(req, created, fi) : fuse_reply_open(req, fi);
  if (r != 0) {
    ::close(fd);
    delete handleOf(fi);
  }
}

namespace op {

void init(void*, fuse_conn_info* conn) {
  if (conn->capable & FUSE_CAP_POSIX_LOCKS) conn->want |= FUSE_CAP_POSIX_LOCKS;
  if (conn->capable & FUSE_CAP_FLOCK_LOCKS) conn->want |= FUSE_CAP_FLOCK_LOCKS;
  conn->want &= ~unsigned(FUSE_CAP_WRITEBACK_CACHE);
}

void lookup(fuse_req_t req, fuse_ino_t parent, const char* name) { replyEntry(req, inodeOf(parent), name); }

void forget(fuse_req_t req, fuse_ino_t ino, uint64_t n) {
  forgetOne(ino, n);
  fuse_reply_none(req);
}

void forgetMulti(fuse_req_t req, size_t count, fuse_forget_data* forgets) {
  for (size_t k = 0; k < count; ++k) forgetOne(forgets[k].ino, forgets[k].nlookup);
  fuse_reply_none(req);
}

void getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  struct stat st;
  int r;
  {
    std::lock_guard<std::mutex> g(mutex);
    r = attrOf(inodeOf(ino), &st);
  }
  if (r) fuse_reply_err(req, -r);
  else fuse_reply_attr(req, &st, 0);
}

void setattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int toSet, fuse_file_info* fi) {
  Inode* i = inodeOf(ino);
  const std::string path = procPath(i->fd);
  int r = 0;
  if (!r && (toSet & FUSE_SET_ATTR_MODE)) r = ::chmod(path.c_str(), attr->st_mode);
  if (!r && (toSet & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID))) {
    uid_t uid = (toSet & FUSE_SET_ATTR_UID) ? attr->st_uid : uid_t(-1);
    gid_t gid = (toSet & FUSE_SET_ATTR_GID) ? attr->st_gid : gid_t(-1);
    r = ::fchownat(i->fd, "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
  }
  if (!r && (toSet & FUSE_SET_ATTR_SIZE))
    r = fi ? ::ftruncate(handleOf(fi)->fd, attr->st_size) : ::truncate(path.c_str(), attr->st_size);
  if (!r && (toSet & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME))) {
    struct timespec ts[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (toSet & FUSE_SET_ATTR_ATIME_NOW) ts[0].tv_nsec = UTIME_NOW;
    else if (toSet & FUSE_SET_ATTR_ATIME) ts[0] = attr->st_atim;
    if (toSet & FUSE_SET_ATTR_MTIME_NOW) ts[1].tv_nsec = UTIME_NOW;
    else if (toSet & FUSE_SET_ATTR_MTIME) ts[1] = attr->st_mtim;
    r = fi ? ::futimens(handleOf(fi)->fd, ts) : ::utimensat(AT_FDCWD, path.c_str(), ts, 0);
  }
  if (r) {
    fuse_reply_err(req, errno);
    return;
  }
  struct stat st;
  {
    std::lock_guard<std::mutex> g(mutex);
    dropCache(i);
    r = attrOf(i, &st);
  }
  if (r) fuse_reply_err(req, -r);
  else fuse_reply_attr(req, &st, 0);
}

void readlink(fuse_req_t req, fuse_ino_t ino) {
  char buf[PATH_MAX + 1];
  ssize_t n = ::readlinkat(inodeOf(ino)->fd, "", buf, sizeof buf - 1);
  if (n < 0) return (void)fuse_reply_err(req, errno);
  buf[n] = 0;
  fuse_reply_readlink(req, buf);
}

void mkdir(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode) {
  Inode* p = inodeOf(parent);
  if (::mkdirat(p->fd, name, mode) != 0) return (void)fuse_reply_err(req, errno);
  named(p, name);
  replyEntry(req, p, name);
}

void symlink(fuse_req_t req, const char* to, fuse_ino_t parent, const char* name) {
  Inode* p = inodeOf(parent);
  if (::symlinkat(to, p->fd, name) != 0) return (void)fuse_reply_err(req, errno);
  named(p, name);
  replyEntry(req, p, name);
}

void link(fuse_req_t req, fuse_ino_t ino, fuse_ino_t parent, const char* name) {
  Inode* p = inodeOf(parent);
  if (::linkat(AT_FDCWD, procPath(inodeOf(ino)->fd).c_str(), p->fd, name, AT_SYMLINK_FOLLOW) != 0)
    return (void)fuse_reply_err(req, errno);
  named(p, name);
  replyEntry(req, p, name);
}

void unlink(fuse_req_t req, fuse_ino_t parent, const char* name) {
  if (int err = faultOf("unlink", name)) return (void)fuse_reply_err(req, err);
  fuse_reply_err(req, ::unlinkat(inodeOf(parent)->fd, name, 0) == 0 ? 0 : errno);
}

void rmdir(fuse_req_t req, fuse_ino_t parent, const char* name) {
  fuse_reply_err(req, ::unlinkat(inodeOf(parent)->fd, name, AT_REMOVEDIR) == 0 ? 0 : errno);
}

void rename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newParent, const char* newName,
            unsigned int flags) {
  if (flags) return (void)fuse_reply_err(req, EINVAL);
  if (int err = faultOf("rename", name)) return (void)fuse_reply_err(req, err);
  Inode* to = inodeOf(newParent);
  if (::renameat(inodeOf(parent)->fd, name, to->fd, newName) != 0) return (void)fuse_reply_err(req, errno);
  named(to, newName);
  fuse_reply_err(req, 0);
}

void open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  Inode* i = inodeOf(ino);
  if (int err = faultOf("open", i)) return (void)fuse_reply_err(req, err);
  {
    // Close-to-open: the file is asked for again. One no name stands for any more (renamed over
    // or removed, as another mount may have done behind a kept entry) is stale, and the kernel
    // then looks the name up again.
    std::lock_guard<std::mutex> g(mutex);
    dropCache(i);
    struct stat st;
    if (::fstatat(i->fd, "", &st, AT_EMPTY_PATH) == 0 && st.st_nlink == 0)
      return (void)fuse_reply_err(req, ESTALE);
  }
  int fd = ::open(procPath(i->fd).c_str(), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) return (void)fuse_reply_err(req, errno);
  replyOpened(req, i, fd, fi, nullptr);
}

void create(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* fi) {
  Inode* p = inodeOf(parent);
  if (int err = faultOf("create", name)) return (void)fuse_reply_err(req, err);
  int fd = ::openat(p->fd, name, fi->flags | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return (void)fuse_reply_err(req, errno);
  named(p, name);
  fuse_entry_param e;
  if (int err = lookupEntry(p, name, &e)) {
    ::close(fd);
    return (void)fuse_reply_err(req, err);
  }
  {
    std::lock_guard<std::mutex> g(mutex);
    dropCache(inodeOf(e.ino));
  }
  replyOpened(req, inodeOf(e.ino), fd, fi, &e);
}

void read(fuse_req_t req, fuse_ino_t, size_t size, off_t off, fuse_file_info* fi) {
  Handle* h = handleOf(fi);
  if (int err = faultOf("read", h->inode)) return (void)fuse_reply_err(req, err);
  if (int err = lockedAgainst(h, uint64_t(off), size, false)) return (void)fuse_reply_err(req, err);
  std::string out;
  if (!keepPages) {
    out.resize(size);
    ssize_t n = ::pread(h->fd, out.data(), size, off);
    if (n < 0) return (void)fuse_reply_err(req, errno);
    return (void)fuse_reply_buf(req, out.data(), size_t(n));
  }
  std::lock_guard<std::mutex> g(mutex);
  Inode* i = h->inode;
  // A page the client does not keep is asked of the server, whose answer brings the file's
  // attributes along: they replace the kept ones (and pages of a file changed since go).
  for (uint64_t page = uint64_t(off) / kPage; page <= (uint64_t(off) + size) / kPage; ++page)
    if (!i->pages.count(page)) {
      i->attrKept = i->attrKept && attrSeconds > 0 && fresh(i->attrAt, attrSeconds);
      struct stat now;
      if (::fstat(h->fd, &now) != 0) return (void)fuse_reply_err(req, errno);
      if (i->attrKept && (i->attr.st_size != now.st_size || i->attr.st_mtim.tv_sec != now.st_mtim.tv_sec ||
                          i->attr.st_mtim.tv_nsec != now.st_mtim.tv_nsec))
        i->pages.clear();
      i->attr = now;
      i->attrKept = true;
      i->attrAt = Clock::now();
      break;
    }
  struct stat st;
  if (int r = attrOf(i, &st)) return (void)fuse_reply_err(req, -r);
  // As the client does, a read ends at the size it believes the file has.
  const uint64_t end = std::min<uint64_t>(uint64_t(off) + size, uint64_t(std::max<off_t>(st.st_size, 0)));
  for (uint64_t at = uint64_t(off); at < end;) {
    const uint64_t page = at / kPage;
    auto it = i->pages.find(page);
    if (it == i->pages.end()) {
      std::string bytes(kPage, '\0');
      ssize_t n = ::pread(h->fd, bytes.data(), kPage, off_t(page * kPage));
      if (n < 0) return (void)fuse_reply_err(req, errno);
      bytes.resize(size_t(n));
      it = i->pages.emplace(page, std::move(bytes)).first;
      // The server's reply carries the file's attributes as they are after the read: the size
      // kept is never older than the bytes just read (a count in them that another client's
      // append moved finds its records inside the file).
      struct stat after;
      if (::fstat(h->fd, &after) == 0) {
        i->attr = after;
        i->attrAt = Clock::now();
      }
    }
    const uint64_t from = at - page * kPage;
    if (from >= it->second.size()) break;
    const uint64_t take = std::min<uint64_t>(it->second.size() - from, end - at);
    out.append(it->second, size_t(from), size_t(take));
    at += take;
    if (it->second.size() < kPage) break;
  }
  fuse_reply_buf(req, out.data(), out.size());
}

void write(fuse_req_t req, fuse_ino_t, const char* buf, size_t size, off_t off, fuse_file_info* fi) {
  Handle* h = handleOf(fi);
  if (int err = faultOf("write", h->inode)) return (void)fuse_reply_err(req, err);
  if (int err = lockedAgainst(h, uint64_t(off), size, true)) return (void)fuse_reply_err(req, err);
  ssize_t n = ::pwrite(h->fd, buf, size, off);
  if (n < 0) return (void)fuse_reply_err(req, errno);
  if (keepPages) {
    // The client's own writes go into what it keeps.
    std::lock_guard<std::mutex> g(mutex);
    Inode* i = h->inode;
    const uint64_t end = uint64_t(off) + uint64_t(n);
    for (uint64_t at = uint64_t(off); at < end;) {
      const uint64_t page = at / kPage, from = at - page * kPage;
      const uint64_t take = std::min<uint64_t>(kPage - from, end - at);
      auto it = i->pages.find(page);
      if (it != i->pages.end()) {
        if (it->second.size() < from + take) it->second.resize(size_t(from + take), '\0');
        std::memcpy(it->second.data() + from, buf + (at - uint64_t(off)), size_t(take));
      }
      at += take;
    }
    if (i->attrKept && i->attr.st_size < off_t(end)) i->attr.st_size = off_t(end);
  }
  fuse_reply_write(req, size_t(n));
}

// A process's close of any of its descriptors of a file ends its locks on it (classic POSIX locks).
// A handle's locks (--windows) end with the handle.
void flush(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  int fd = windowsLocks ? -1 : ownerFd(handleOf(fi), fi->lock_owner, false);
  if (fd >= 0) {
    struct flock l;
    std::memset(&l, 0, sizeof l);
    l.l_type = F_UNLCK;
    l.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &l);
  }
  fuse_reply_err(req, 0);
}

void release(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  Handle* h = handleOf(fi);
  dropOwners(h);
  ::close(h->fd);
  delete h;
  fuse_reply_err(req, 0);
}

void fsync(fuse_req_t req, fuse_ino_t, int datasync, fuse_file_info* fi) {
  Handle* h = handleOf(fi);
  if (int err = faultOf("fsync", h->inode)) return (void)fuse_reply_err(req, err);
  int fd = h->fd;
  fuse_reply_err(req, (datasync ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : errno);
}

struct Dir {
  DIR* dir;
  off_t at;
};

void opendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  Inode* i = inodeOf(ino);
  if (int err = faultOf("opendir", i)) return (void)fuse_reply_err(req, err);
  int fd = ::openat(i->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return (void)fuse_reply_err(req, errno);
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return (void)fuse_reply_err(req, errno);
  }
  {
    // Opening a directory revalidates it: the names it was found to lack are asked for again.
    std::lock_guard<std::mutex> g(mutex);
    i->absent.clear();
    dropCache(i);
  }
  fi->fh = reinterpret_cast<uint64_t>(new Dir{d, 0});
  if (fuse_reply_open(req, fi) != 0) {
    ::closedir(d);
    delete reinterpret_cast<Dir*>(fi->fh);
  }
}

void readdir(fuse_req_t req, fuse_ino_t, size_t size, off_t off, fuse_file_info* fi) {
  Dir* d = reinterpret_cast<Dir*>(fi->fh);
  if (off != d->at) {
    ::seekdir(d->dir, off);
    d->at = off;
  }
  std::vector<char> buf(size);
  size_t used = 0;
  while (true) {
    errno = 0;
    dirent* e = ::readdir(d->dir);
    if (!e) break;
    struct stat st;
    std::memset(&st, 0, sizeof st);
    st.st_ino = e->d_ino;
    st.st_mode = DTTOIF(e->d_type);
    size_t need = fuse_add_direntry(req, buf.data() + used, size - used, e->d_name, &st, e->d_off);
    if (need > size - used) {
      ::seekdir(d->dir, d->at);
      break;
    }
    used += need;
    d->at = e->d_off;
  }
  fuse_reply_buf(req, buf.data(), used);
}

void releasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  Dir* d = reinterpret_cast<Dir*>(fi->fh);
  ::closedir(d->dir);
  delete d;
  fuse_reply_err(req, 0);
}

void statfs(fuse_req_t req, fuse_ino_t ino) {
  struct statvfs st;
  if (::fstatvfs(inodeOf(ino)->fd, &st) != 0) return (void)fuse_reply_err(req, errno);
  fuse_reply_statfs(req, &st);
}

void getlk(fuse_req_t req, fuse_ino_t, fuse_file_info* fi, struct flock* lock) {
  Handle* h = handleOf(fi);
  if (int err = faultOf("lock", h->inode)) return (void)fuse_reply_err(req, err);
  // The owner's own locks never stand in its way; without any, a descriptor made for the
  // question (and closed after it) sees every lock that lives.
  int fd = ownerFd(h, ownerKey(h, fi), false);
  const bool asked = fd < 0;
  if (asked) fd = ::open(procPath(h->fd).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return (void)fuse_reply_err(req, errno);
  struct flock l = *lock;
  l.l_pid = 0;
  int r = ::fcntl(fd, F_OFD_GETLK, &l);
  int err = errno;
  if (asked) ::close(fd);
  if (r != 0) return (void)fuse_reply_err(req, err);
  fuse_reply_lock(req, &l);
}

void setlk(fuse_req_t req, fuse_ino_t, fuse_file_info* fi, struct flock* lock, int sleep) {
  Handle* h = handleOf(fi);
  const bool unlock = lock->l_type == F_UNLCK;
  if (!unlock)
    if (int err = faultOf("lock", h->inode)) return (void)fuse_reply_err(req, err);
  int fd = ownerFd(h, ownerKey(h, fi), !unlock);
  if (fd < 0) return (void)fuse_reply_err(req, unlock ? 0 : errno);
  struct flock l = *lock;
  l.l_pid = 0;
  if (::fcntl(fd, sleep ? F_OFD_SETLKW : F_OFD_SETLK, &l) != 0) return (void)fuse_reply_err(req, errno);
  if (windowsLocks) {
    const uint64_t from = uint64_t(l.l_start);
    noteLock(h, from, l.l_len == 0 ? UINT64_MAX : from + uint64_t(l.l_len), l.l_type);
  }
  if (!unlock) lockGranted(h->inode);
  fuse_reply_err(req, 0);
}

void flock(fuse_req_t req, fuse_ino_t, fuse_file_info* fi, int op) {
  Handle* h = handleOf(fi);
  const int kind = op & (LOCK_SH | LOCK_EX | LOCK_UN);
  if (kind == LOCK_EX && !h->writable) return (void)fuse_reply_err(req, EBADF);
  if (kind != LOCK_UN)
    if (int err = faultOf("lock", h->inode)) return (void)fuse_reply_err(req, err);
  int fd = ownerFd(h, ownerKey(h, fi), kind != LOCK_UN);
  if (fd < 0) return (void)fuse_reply_err(req, kind == LOCK_UN ? 0 : errno);
  struct flock l;
  std::memset(&l, 0, sizeof l);
  l.l_type = kind == LOCK_EX ? F_WRLCK : kind == LOCK_SH ? F_RDLCK : F_UNLCK;
  l.l_whence = SEEK_SET;
  if (::fcntl(fd, (op & LOCK_NB) ? F_OFD_SETLK : F_OFD_SETLKW, &l) != 0)
    return (void)fuse_reply_err(req, errno == EAGAIN ? EWOULDBLOCK : errno);
  if (windowsLocks) noteLock(h, 0, UINT64_MAX, l.l_type);
  if (kind != LOCK_UN) lockGranted(h->inode);
  fuse_reply_err(req, 0);
}

}  // namespace op
}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
    const std::string opt = argv[first];
    const auto value = [&](const char* name) { return opt.substr(std::strlen(name)); };
    if (opt.starts_with("--cache=")) {
      attrSeconds = nameSeconds = absentSeconds = std::atof(value("--cache=").c_str());
      keepPages = attrSeconds > 0;
    } else if (opt == "--noac") {
      attrSeconds = nameSeconds = 0;
      keepPages = true;
    } else if (opt.starts_with("--negative=")) {
      absentSeconds = std::atof(value("--negative=").c_str());
    } else if (opt == "--windows") {
      windowsLocks = true;
    } else if (opt.starts_with("--faults=")) {
      faultsFile = value("--faults=");
    } else {
      break;
    }
  }
  if (argc < first + 2) {
    std::fprintf(stderr,
                 "usage: nfs_mount [--cache=SECONDS] [--noac] [--negative=SECONDS] [--windows] [--faults=FILE] "
                 "SERVED_DIR MOUNTPOINT [fuse options]\n");
    return 64;
  }
  root.fd = ::open(argv[first], O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root.fd < 0) {
    std::perror(argv[first]);
    return 1;
  }
  root.lookups = 1;
  std::vector<char*> args{argv[0]};
  for (int k = first + 1; k < argc; ++k) args.push_back(argv[k]);
  fuse_args fargs = FUSE_ARGS_INIT(int(args.size()), args.data());
  fuse_cmdline_opts opts;
  if (fuse_parse_cmdline(&fargs, &opts) != 0 || !opts.mountpoint) {
    std::fprintf(stderr, "nfs_mount: no mount point\n");
    return 64;
  }
  fuse_lowlevel_ops ops;
  std::memset(&ops, 0, sizeof ops);
  ops.init = op::init;
  ops.lookup = op::lookup;
  ops.forget = op::forget;
  ops.forget_multi = op::forgetMulti;
  ops.getattr = op::getattr;
  ops.setattr = op::setattr;
  ops.readlink = op::readlink;
  ops.mkdir = op::mkdir;
  ops.symlink = op::symlink;
  ops.link = op::link;
  ops.unlink = op::unlink;
  ops.rmdir = op::rmdir;
  ops.rename = op::rename;
  ops.open = op::open;
  ops.create = op::create;
  ops.read = op::read;
  ops.write = op::write;
  ops.flush = op::flush;
  ops.release = op::release;
  ops.fsync = op::fsync;
  ops.opendir = op::opendir;
  ops.readdir = op::readdir;
  ops.releasedir = op::releasedir;
  ops.statfs = op::statfs;
  ops.getlk = op::getlk;
  ops.setlk = op::setlk;
  ops.flock = op::flock;
  int ret = 1;
  fuse_session* se = fuse_session_new(&fargs, &ops, sizeof ops, nullptr);
  if (se && fuse_set_signal_handlers(se) == 0) {
    if (fuse_session_mount(se, opts.mountpoint) == 0) {
      if (!opts.foreground) fuse_daemonize(0);
      ret = fuse_session_loop_mt(se, 0) != 0;
      fuse_session_unmount(se);
    }
    fuse_remove_signal_handlers(se);
  }
  if (se) fuse_session_destroy(se);
  std::free(opts.mountpoint);
  fuse_opt_free_args(&fargs);
  return ret;
}
