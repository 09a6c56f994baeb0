// One workstation's mount of a shared directory, with the locks an NFS client gives it: a FUSE
// file system that passes every call through to the directory it serves (data not cached,
// attributes never kept), and forwards locks to the served files as the NFS client sends them to
// its server:
//   - a byte-range lock goes to the file with the caller's lock owner (the open file for an OFD
//     lock, the process for a classic POSIX lock): each owner has a descriptor of its own on the
//     served file, on which the lock is taken as an OFD lock, so the owners of every mount of
//     the directory (and processes working on the directory itself) meet as clients meet on the
//     server;
//   - a flock() becomes a byte-range lock over the whole file, owned by the open file (the same
//     owner as that file's OFD locks, so their unlocks cut holes into it), and an exclusive one
//     is refused to a descriptor not open for writing.
//
//   nfs_mount SERVED_DIR MOUNTPOINT [fuse options]   (-f keeps it in the foreground)
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string served;

std::string real(const char* path) { return served + path; }

struct Handle {
  int fd;
  bool writable;
  dev_t dev;
  ino_t ino;
  std::set<uint64_t> owners;  // lock owners seen on this handle
};

Handle* handleOf(fuse_file_info* fi) { return reinterpret_cast<Handle*>(fi->fh); }

// One descriptor of a served file per lock owner.
std::mutex ownersMutex;
std::map<std::tuple<dev_t, ino_t, uint64_t>, int> ownerFds;

int ownerFd(Handle* h, uint64_t owner, bool make) {
  std::lock_guard<std::mutex> g(ownersMutex);
  const auto key = std::make_tuple(h->dev, h->ino, owner);
  if (auto it = ownerFds.find(key); it != ownerFds.end()) {
    h->owners.insert(owner);
    return it->second;
  }
  if (!make) return -1;
  // The same file as the handle's, even when its name now stands for another one.
  const std::string self = "/proc/self/fd/" + std::to_string(h->fd);
  int fd = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ownerFds[key] = fd;
  h->owners.insert(owner);
  return fd;
}

// Every lock of the handle's owners goes with it: an open file's locks end with it, and a
// process's locks ended at its close of the file already (the flush).
void dropOwners(Handle* h) {
  std::lock_guard<std::mutex> g(ownersMutex);
  for (uint64_t owner : h->owners) {
    auto it = ownerFds.find(std::make_tuple(h->dev, h->ino, owner));
    if (it == ownerFds.end()) continue;
    ::close(it->second);
    ownerFds.erase(it);
  }
}

int fail() { return -errno; }

// The file system's operations, named as the calls they pass on.
namespace pass {

void* init(fuse_conn_info*, fuse_config* cfg) {
  cfg->use_ino = 1;
  cfg->direct_io = 1;
  cfg->attr_timeout = 0;
  cfg->entry_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->hard_remove = 1;
  cfg->nullpath_ok = 1;
  return nullptr;
}

int getattr(const char* path, struct stat* st, fuse_file_info* fi) {
  int r = fi ? ::fstat(handleOf(fi)->fd, st) : ::lstat(real(path).c_str(), st);
  return r == 0 ? 0 : fail();
}

int readlink(const char* path, char* buf, size_t size) {
  ssize_t n = ::readlink(real(path).c_str(), buf, size - 1);
  if (n < 0) return fail();
  buf[n] = 0;
  return 0;
}

int opendir(const char* path, fuse_file_info* fi) {
  DIR* d = ::opendir(real(path).c_str());
  if (!d) return fail();
  fi->fh = reinterpret_cast<uint64_t>(d);
  return 0;
}

int readdir(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
  DIR* d = reinterpret_cast<DIR*>(fi->fh);
  ::rewinddir(d);
  while (dirent* e = ::readdir(d)) {
    struct stat st;
    std::memset(&st, 0, sizeof st);
    st.st_ino = e->d_ino;
    st.st_mode = DTTOIF(e->d_type);
    if (fill(buf, e->d_name, &st, 0, fuse_fill_dir_flags(0))) break;
  }
  return 0;
}

int releasedir(const char*, fuse_file_info* fi) {
  ::closedir(reinterpret_cast<DIR*>(fi->fh));
  return 0;
}

int mkdir(const char* path, mode_t mode) { return ::mkdir(real(path).c_str(), mode) == 0 ? 0 : fail(); }
int unlink(const char* path) { return ::unlink(real(path).c_str()) == 0 ? 0 : fail(); }
int rmdir(const char* path) { return ::rmdir(real(path).c_str()) == 0 ? 0 : fail(); }
int symlink(const char* to, const char* path) { return ::symlink(to, real(path).c_str()) == 0 ? 0 : fail(); }
int link(const char* from, const char* to) { return ::link(real(from).c_str(), real(to).c_str()) == 0 ? 0 : fail(); }

int rename(const char* from, const char* to, unsigned int flags) {
  if (flags) return -EINVAL;
  return ::rename(real(from).c_str(), real(to).c_str()) == 0 ? 0 : fail();
}

int chmod(const char* path, mode_t mode, fuse_file_info* fi) {
  int r = fi ? ::fchmod(handleOf(fi)->fd, mode) : ::chmod(real(path).c_str(), mode);
  return r == 0 ? 0 : fail();
}

int chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  int r = fi ? ::fchown(handleOf(fi)->fd, uid, gid) : ::lchown(real(path).c_str(), uid, gid);
  return r == 0 ? 0 : fail();
}

int truncate(const char* path, off_t size, fuse_file_info* fi) {
  int r = fi ? ::ftruncate(handleOf(fi)->fd, size) : ::truncate(real(path).c_str(), size);
  return r == 0 ? 0 : fail();
}

int utimens(const char* path, const struct timespec ts[2], fuse_file_info* fi) {
  int r = fi ? ::futimens(handleOf(fi)->fd, ts) : ::utimensat(AT_FDCWD, real(path).c_str(), ts, AT_SYMLINK_NOFOLLOW);
  return r == 0 ? 0 : fail();
}

int adopt(int fd, fuse_file_info* fi) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return -err;
  }
  fi->fh = reinterpret_cast<uint64_t>(new Handle{fd, (fi->flags & O_ACCMODE) != O_RDONLY, st.st_dev, st.st_ino, {}});
  fi->direct_io = 1;
  return 0;
}

int open(const char* path, fuse_file_info* fi) {
  int fd = ::open(real(path).c_str(), fi->flags | O_CLOEXEC);
  return fd < 0 ? fail() : adopt(fd, fi);
}

int create(const char* path, mode_t mode, fuse_file_info* fi) {
  int fd = ::open(real(path).c_str(), fi->flags | O_CREAT | O_CLOEXEC, mode);
  return fd < 0 ? fail() : adopt(fd, fi);
}

int read(const char*, char* buf, size_t size, off_t off, fuse_file_info* fi) {
  ssize_t n = ::pread(handleOf(fi)->fd, buf, size, off);
  return n < 0 ? fail() : int(n);
}

int write(const char*, const char* buf, size_t size, off_t off, fuse_file_info* fi) {
  ssize_t n = ::pwrite(handleOf(fi)->fd, buf, size, off);
  return n < 0 ? fail() : int(n);
}

int statfs(const char* path, struct statvfs* st) { return ::statvfs(real(path).c_str(), st) == 0 ? 0 : fail(); }

int fsync(const char*, int datasync, fuse_file_info* fi) {
  int fd = handleOf(fi)->fd;
  return (datasync ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : fail();
}

int release(const char*, fuse_file_info* fi) {
  Handle* h = handleOf(fi);
  dropOwners(h);
  ::close(h->fd);
  delete h;
  return 0;
}

int lock(const char*, fuse_file_info* fi, int cmd, struct flock* fl) {
  Handle* h = handleOf(fi);
  const bool unlock = fl->l_type == F_UNLCK && cmd != F_GETLK;
  int fd = ownerFd(h, fi->lock_owner, !unlock);
  if (fd < 0) return unlock ? 0 : fail();
  struct flock l = *fl;
  l.l_pid = 0;
  const int ofd = cmd == F_GETLK ? F_OFD_GETLK : cmd == F_SETLKW ? F_OFD_SETLKW : F_OFD_SETLK;
  if (::fcntl(fd, ofd, &l) != 0) return fail();
  if (cmd == F_GETLK) *fl = l;
  return 0;
}

int flock(const char*, fuse_file_info* fi, int op) {
  Handle* h = handleOf(fi);
  const int kind = op & (LOCK_SH | LOCK_EX | LOCK_UN);
  if (kind == LOCK_EX && !h->writable) return -EBADF;
  int fd = ownerFd(h, fi->lock_owner, kind != LOCK_UN);
  if (fd < 0) return kind == LOCK_UN ? 0 : fail();
  struct flock l;
  std::memset(&l, 0, sizeof l);
  l.l_type = kind == LOCK_EX ? F_WRLCK : kind == LOCK_SH ? F_RDLCK : F_UNLCK;
  l.l_whence = SEEK_SET;
  if (::fcntl(fd, (op & LOCK_NB) ? F_OFD_SETLK : F_OFD_SETLKW, &l) != 0) return errno == EAGAIN ? -EWOULDBLOCK : fail();
  return 0;
}

}  // namespace pass
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: nfs_mount SERVED_DIR MOUNTPOINT [fuse options]\n");
    return 64;
  }
  char* dir = ::realpath(argv[1], nullptr);
  if (!dir) {
    std::perror(argv[1]);
    return 1;
  }
  served = dir;
  std::free(dir);
  fuse_operations ops;
  std::memset(&ops, 0, sizeof ops);
  ops.init = pass::init;
  ops.getattr = pass::getattr;
  ops.readlink = pass::readlink;
  ops.opendir = pass::opendir;
  ops.readdir = pass::readdir;
  ops.releasedir = pass::releasedir;
  ops.mkdir = pass::mkdir;
  ops.unlink = pass::unlink;
  ops.rmdir = pass::rmdir;
  ops.symlink = pass::symlink;
  ops.link = pass::link;
  ops.rename = pass::rename;
  ops.chmod = pass::chmod;
  ops.chown = pass::chown;
  ops.truncate = pass::truncate;
  ops.utimens = pass::utimens;
  ops.open = pass::open;
  ops.create = pass::create;
  ops.read = pass::read;
  ops.write = pass::write;
  ops.statfs = pass::statfs;
  ops.fsync = pass::fsync;
  ops.release = pass::release;
  ops.lock = pass::lock;
  ops.flock = pass::flock;
  std::vector<char*> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  return fuse_main(int(args.size()), args.data(), &ops, nullptr);
}
