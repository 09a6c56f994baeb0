// File: descriptor ownership, exact I/O with EINTR retry, flock and OFD byte-range locks.
#include "runtime/db/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "runtime/core/error.h"
#include "runtime/db/file_system_kind.h"
#include "runtime/db/lock_scheme.h"

namespace rt::db {

namespace {

File::Fault& callFault() {
  static File::Fault fault;
  return fault;
}

// The errno the test seam gives the call, 0 when it goes on.
int faultAt(const File::Point& point) {
  auto& fault = callFault();
  return fault ? fault(point) : 0;
}

File::WriteFault& writeFault() {
  static File::WriteFault fault;
  return fault;
}

std::string osText(int err) { return std::strerror(err); }

constexpr size_t kPageBytes = 4096;
constexpr size_t kHeadBytes = kPageBytes;

bool& treatAsNetwork() {
  static bool on = false;
  return on;
}

bool& sizeKeptUntilLocked() {
  static bool on = false;
  return on;
}

// File systems whose files other machines may change behind this one's page cache: every one
// not known to be local, and one whose kind cannot be told.
bool networkFileSystem(int fd) {
  if (treatAsNetwork()) return true;
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return true;
  return networkFileSystemMagic(static_cast<unsigned long>(fs.f_type));
}

}  // namespace

static File::SyncObserver& syncObserver() {
  static File::SyncObserver observer;
  return observer;
}

static File::RangeSyncObserver& rangeSyncObserver() {
  static File::RangeSyncObserver observer;
  return observer;
}

static File::ChangeObserver& changeObserver() {
  static File::ChangeObserver observer;
  return observer;
}

static void changing(const std::string& path) {
  if (auto& observer = changeObserver()) observer(path);
}

static File::FlockFault& flockFault() {
  static File::FlockFault fault;
  return fault;
}

static File::RangeLockFault& rangeLockFault() {
  static File::RangeLockFault fault;
  return fault;
}

static File::ReadFault& readFault() {
  static File::ReadFault fault;
  return fault;
}

// Without a fault seam or a change observer (the programs) a write or a lock looks at one flag
// alone, not at each seam in turn.
void File::noteSeams() {
  seamsInstalled_ = callFault() || writeFault() || changeObserver() || rangeLockFault();
}

void File::setFault(Fault fault) {
  callFault() = std::move(fault);
  noteSeams();
}
void File::setWriteFault(WriteFault fault) {
  writeFault() = std::move(fault);
  noteSeams();
}
void File::setFlockFault(FlockFault fault) { flockFault() = std::move(fault); }
void File::setRangeLockFault(RangeLockFault fault) {
  rangeLockFault() = std::move(fault);
  noteSeams();
}
void File::setReadFault(ReadFault fault) { readFault() = std::move(fault); }
void File::setSyncObserver(SyncObserver observer) { syncObserver() = std::move(observer); }
void File::setChangeObserver(ChangeObserver observer) {
  changeObserver() = std::move(observer);
  noteSeams();
}
void File::setRangeSyncObserver(RangeSyncObserver observer) { rangeSyncObserver() = std::move(observer); }

void File::setTreatAsNetwork(bool on) { treatAsNetwork() = on; }
void File::setSizeKeptUntilLocked(bool on) { sizeKeptUntilLocked() = on; }

File::File(int fd, std::string path, bool readOnly)
    : fd_(fd), path_(std::move(path)), readOnly_(readOnly), network_(networkFileSystem(fd)) {
  if (sizeKeptUntilLocked()) keptSize_ = size();
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      readOnly_(other.readOnly_),
      network_(other.network_),
      head_(std::exchange(other.head_, nullptr)),
      headLen_(std::exchange(other.headLen_, 0)),
      headTried_(std::exchange(other.headTried_, false)),
      written_(std::exchange(other.written_, false)),
      syncError_(std::exchange(other.syncError_, 0)),
      keptSize_(std::exchange(other.keptSize_, std::nullopt)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    readOnly_ = other.readOnly_;
    network_ = other.network_;
    head_ = std::exchange(other.head_, nullptr);
    headLen_ = std::exchange(other.headLen_, 0);
    headTried_ = std::exchange(other.headTried_, false);
    written_ = std::exchange(other.written_, false);
    syncError_ = std::exchange(other.syncError_, 0);
    keptSize_ = std::exchange(other.keptSize_, std::nullopt);
  }
  return *this;
}

void File::close() noexcept {
  unmapHead();
  if (fd_ >= 0) {
    ::close(fd_);  // an error on close of a file we only read or already wrote has nothing to undo
    fd_ = -1;
  }
}

void File::closeReporting() {
  if (fd_ < 0) return;
  int err = syncError_;
  if (!err && written_) err = faultAt({Call::Close, path_});
  unmapHead();
  const bool wrote = written_;
  const int r = ::close(fd_);
  if (!err && r != 0 && wrote && errno != EINTR) err = errno;
  fd_ = -1;
  written_ = false;
  syncError_ = 0;
  if (err) throw Error(ErrorKind::Write, "Write error: " + osText(err), "close", path_, err, true);
}

bool File::notOnDisk(const std::exception& e) {
  const auto* error = dynamic_cast<const Error*>(&e);
  return error && error->kind() == ErrorKind::Write && (error->operation() == "sync" || error->operation() == "close");
}

File File::open(const std::string& path, Access access) {
  const bool ro = access == Access::ReadOnly;
  int fd;
  do fd = ::open(path.c_str(), (ro ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    throw Error(ErrorKind::Open, "Open error: " + osText(err), "open", path, err, true);
  }
  return File(fd, path, ro);
}

File File::create(const std::string& path) {
  changing(path);
  if (int err = faultAt({Call::Create, path}))
    throw Error(ErrorKind::Create, "Create error: " + osText(err), "create", path, err, true);
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    throw Error(ErrorKind::Create, "Create error: " + osText(err), "create", path, err, true);
  }
  return File(fd, path, false);
}

File File::openOrCreate(const std::string& path, mode_t newMode) {
  for (;;) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) return File(fd, path, false);
    int err = errno;
    if (err == ENOENT) {
      if (int fault = faultAt({Call::Create, path}))
        throw Error(ErrorKind::Open, "Open error: " + osText(fault), "open", path, fault, true);
      // Made here only when no other process made it meanwhile: theirs is not emptied.
      changing(path);
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        // Where the mode cannot be set the umask's stays: this process's own use needs no more.
        if (newMode != 0) (void)::fchmod(fd, newMode);
        return File(fd, path, false);
      }
      err = errno;
      if (err == EEXIST || err == EINTR) continue;
    } else if (err == EINTR) {
      continue;
    }
    throw Error(ErrorKind::Open, "Open error: " + osText(err), "open", path, err, true);
  }
}

size_t File::readSome(uint64_t off, void* buf, size_t n) const {
  if (auto& fault = readFault())
    if (int err = fault(*this, off, n))
      throw Error(ErrorKind::Read, "Read error: " + osText(err), "read", path_, err, true);
  auto* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, off_t(off + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      throw Error(ErrorKind::Read, "Read error: " + osText(err), "read", path_, err, true);
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return done;
}

void File::readExact(uint64_t off, void* buf, size_t n) const {
  if (readSome(off, buf, n) != n)
    throw Error(ErrorKind::Corrupt, "File is truncated (" + std::to_string(n) +
                " bytes expected at offset " + std::to_string(off) + ")", "read", path_)
        .because(ErrorCause::Truncated);
}

void File::refuseOrShowWrite(uint64_t off, size_t n) {
  if (readOnly_)
    throw Error(ErrorKind::Write, "Write error: file is open read-only", "write", path_, EBADF)
        .because(ErrorCause::ReadOnly);
  changing(path_);
  int err = faultAt({Call::Write, path_, off, n});
  if (auto& fault = writeFault(); err == 0 && fault) err = fault(path_, off, n);
  if (err != 0) throw Error(ErrorKind::Write, "Write error: " + osText(err), "write", path_, err, true);
}

void File::writeExact(uint64_t off, const void* buf, size_t n) {
  checkWriteFault(off, n);
  auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    // Large writes go in page-aligned pieces of one page: the page cache then holds the file in
    // single pages, and a later small write into one of them costs far less than into a page
    // group built by one large write (the file system walks the whole group on every write).
    const uint64_t at = off + done;
    const size_t piece = n <= kPageBytes ? n - done : std::min<size_t>(n - done, kPageBytes - at % kPageBytes);
    ssize_t r = ::pwrite(fd_, p + done, piece, off_t(at));
    if (r < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      throw Error(ErrorKind::Write, "Write error: " + osText(err), "write", path_, err, true);
    }
    if (r == 0)
      throw Error(ErrorKind::Write, "Write error: short write", "write", path_, ENOSPC, true);
    done += size_t(r);
  }
  if (keptSize_ && off + n > *keptSize_) keptSize_ = off + n;  // a client sees its own writes
}


uint8_t* File::head(uint64_t off, size_t n) const {
  if (!headTried_ && fd_ >= 0 && !network_) {
    headTried_ = true;
    const uint64_t len = std::min<uint64_t>(size(), kHeadBytes);
    if (len > 0) {
      void* p = ::mmap(nullptr, kHeadBytes, readOnly_ ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
      if (p != MAP_FAILED) {
        head_ = static_cast<uint8_t*>(p);
        headLen_ = size_t(len);
      }
    }
  }
  return head_ && off + n <= headLen_ ? head_ + off : nullptr;
}

void File::unmapHead() noexcept {
  if (head_) ::munmap(head_, kHeadBytes);
  head_ = nullptr;
  headLen_ = 0;
  headTried_ = false;
}

void File::readHead(uint64_t off, void* buf, size_t n) const {
  if (const uint8_t* p = head(off, n)) {
    std::memcpy(buf, p, n);
    // Pairs with the fence in writeHead: what this process reads after these bytes is at least
    // what their writer had stored before them.
    std::atomic_thread_fence(std::memory_order_acquire);
  } else {
    readExact(off, buf, n);
  }
}

void File::writeHead(uint64_t off, const void* buf, size_t n) {
  uint8_t* p = head(off, n);
  if (!p) {
    writeExact(off, buf, n);
    if (!head_) headTried_ = false;  // the file may have been too short to map: try again next time
    return;
  }
  checkWriteFault(off, n);
  // Another process that reads these bytes through readHead (or pread) sees every store this
  // process made before them: a reader that sees a write's mark cleared sees the index counter that
  // write moved before. x86-64 keeps stores and loads in order by itself; on weakly ordered
  // processors the release fence here and the acquire fence in readHead keep it (a pwrite, a system
  // call, orders as a full barrier).
  std::atomic_thread_fence(std::memory_order_release);
  std::memcpy(p, buf, n);
}

void File::writeHeadLeftToCache(uint64_t off, const void* buf, size_t n) {
  const bool unsyncedBefore = written_;
  writeHead(off, buf, n);
  written_ = unsyncedBefore;
}

uint64_t File::size() const {
  if (keptSize_) return *keptSize_;
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    int err = errno;
    throw Error(ErrorKind::Read, "Read error: " + osText(err), "stat", path_, err);
  }
  return uint64_t(st.st_size);
}

void File::truncate(uint64_t length) {
  unmapHead();  // the next use maps what is left
  changing(path_);
  written_ = true;
  int err = faultAt({Call::Truncate, path_, length});
  int r = err != 0 ? -1 : 0;
  if (err == 0) {
    do r = ::ftruncate(fd_, off_t(length));
    while (r != 0 && errno == EINTR);
    if (r != 0) err = errno;
  }
  if (r != 0) {
    throw Error(ErrorKind::Write, "Write error: " + osText(err), "truncate", path_, err, true);
  }
  if (keptSize_) keptSize_ = length;
}

void File::renameTo(const std::string& newPath) {
  rename(path_, newPath);
  path_ = newPath;
}

void File::rename(const std::string& from, const std::string& to) {
  changing(from);
  changing(to);
  int err = faultAt({Call::Rename, to});
  if (auto& fault = writeFault(); err == 0 && fault) err = fault(to, 0, 0);
  if (err == 0 && ::rename(from.c_str(), to.c_str()) != 0) err = errno;
  if (err != 0) throw Error(ErrorKind::Write, "Write error: " + osText(err), "rename", to, err, true);
}

void File::remove(const std::string& path) {
  if (int err = removeQuietly(path); err != 0 && err != ENOENT)
    throw Error(ErrorKind::Write, "Write error: " + osText(err), "unlink", path, err, true);
}

int File::removeQuietly(const std::string& path) noexcept {
  changing(path);
  if (int err = faultAt({Call::Unlink, path})) return errno = err;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

bool File::exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool File::listed(const std::string& path) {
  DIR* dir = ::opendir(directoryOf(path).c_str());
  if (!dir) return exists(path);
  const std::string name = nameOf(path);
  bool found = false;
  while (const dirent* e = ::readdir(dir))
    if (name == e->d_name) {
      found = true;
      break;
    }
  ::closedir(dir);
  return found;
}

std::string File::directoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string File::nameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string File::withoutExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return hasExt ? path.substr(0, dot) : path;
}

void File::syncDirectoryOf(const std::string& path) { syncDirectory(directoryOf(path)); }

void File::syncDirectory(const std::string& dir) {
  if (int err = faultAt({Call::SyncDirectory, dir}))
    throw Error(ErrorKind::Write, "Write error: " + osText(err), "sync", dir, err, true);
  int fd;
  do fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return;  // a directory we cannot open we cannot sync either; the renames stand
  int r = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (r != 0 && err != EINVAL && err != EROFS)
    throw Error(ErrorKind::Write, "Write error: " + osText(err), "sync", dir, err, true);
  if (auto& observer = syncObserver()) observer(dir);
}

bool File::isAt(const std::string& path) const {
  // The name is opened again, not asked with stat: a network client may answer a stat from what
  // it keeps of the name, while an open asks the server which file the name stands for now.
  const int named = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (named < 0) return false;
  struct stat mine, now;
  const bool same = ::fstat(fd_, &mine) == 0 && ::fstat(named, &now) == 0 && mine.st_dev == now.st_dev &&
                    mine.st_ino == now.st_ino;
  ::close(named);
  return same;
}

std::string File::siblingTemporary(const std::string& path) {
  return replacementTarget(path) + "." + std::to_string(::getpid()) + ".tmp";
}

std::optional<pid_t> File::temporaryPid(std::string_view suffix) {
  constexpr std::string_view tail = ".tmp";
  if (suffix.size() < 2 + tail.size() || suffix.front() != '.' || !suffix.ends_with(tail)) return std::nullopt;
  const std::string_view digits = suffix.substr(1, suffix.size() - 1 - tail.size());
  // Nine digits hold every process id and cannot overflow.
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  pid_t pid = 0;
  for (char c : digits) pid = pid * 10 + (c - '0');
  return pid;
}

std::string File::replacementTarget(const std::string& livePath) {
  struct stat st;
  if (::lstat(livePath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return livePath;
  char* real = ::realpath(livePath.c_str(), nullptr);
  if (!real) return livePath;  // a dangling link: there is nothing to keep but the name
  std::string target = real;
  std::free(real);
  return target;
}

void File::putInPlace(const std::string& fresh, const std::string& livePath) {
  const std::string target = replacementTarget(livePath);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    // Owner first: a change of owner clears the set-id bits that the mode then gives back. A
    // process that may not give the owner may still give a group it belongs to.
    if (::chown(fresh.c_str(), st.st_uid, st.st_gid) != 0 && ::chown(fresh.c_str(), uid_t(-1), st.st_gid) != 0) {
      // Neither: the new file stays ours, readable and writable as its mode says.
    }
    if (::chmod(fresh.c_str(), st.st_mode & 07777) != 0) {
      int err = errno;
      throw Error(ErrorKind::Write, "Write error: " + osText(err), "chmod", fresh, err, true);
    }
  }
  rename(fresh, target);
}

void File::replace(const std::string& livePath) {
  putInPlace(path_, livePath);
  path_ = livePath;
}

void File::sync() {
  int err = syncError_;
  if (!err) err = faultAt({Call::Sync, path_});
  if (!err && ::fdatasync(fd_) != 0 && errno != EINVAL) err = errno;
  if (err) {
    syncError_ = err;
    throw Error(ErrorKind::Write, "Write error: " + osText(err), "sync", path_, err, true);
  }
  written_ = false;
  if (auto& observer = syncObserver()) observer(path_);
}

void File::startWriteback() noexcept {
  if (written_ && !syncError_) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void File::writeDurably(uint64_t off, const void* buf, size_t n) {
  const bool unsyncedBefore = written_;
  checkWriteFault(off, n);
  // A sync of this file that failed before fails this one too: its lost pages are not on the disk.
  if (int err = syncError_ ? syncError_ : faultAt({Call::Sync, path_})) {
    writeExact(off, buf, n);  // as a failed writeback leaves it: in the cache, not on the disk
    syncError_ = err;
    throw Error(ErrorKind::Write, "Write error: " + osText(err), "sync", path_, err, true);
  }
  struct iovec piece = {const_cast<void*>(buf), n};
  ssize_t r;
  do r = ::pwritev2(fd_, &piece, 1, off_t(off), RWF_DSYNC);
  while (r < 0 && errno == EINTR);
  if (r < 0 && (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)) {
    writeExact(off, buf, n);
    sync();  // observed as a whole sync, which it is
    return;
  }
  if (r < 0 || size_t(r) != n) {
    const int err = r < 0 ? errno : ENOSPC;
    syncError_ = err;  // remembered as a failed sync's: the system may report it only once
    throw Error(ErrorKind::Write, "Write error: " + osText(err), "sync", path_, err, true);
  }
  written_ = unsyncedBefore;
  if (auto& observer = rangeSyncObserver()) observer(path_, off, n);
}

static bool flockNb(int fd, int op) {
  for (;;) {
    if (::flock(fd, op | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    return false;
  }
}

bool File::flockWhole(bool exclusive) {
  if (int err = faultAt({Call::Lock, path_, 0, 0, LockKind::Open})) {
    errno = err;
    return false;
  }
  if (auto& fault = flockFault()) {
    if (int err = fault(*this, exclusive)) {
      errno = err;
      return false;
    }
  }
  if (!flockNb(fd_, exclusive ? LOCK_EX : LOCK_SH)) return false;
  keptSize_.reset();  // a granted lock revalidates what a network client keeps
  return true;
}

bool File::lockShared() { return flockWhole(false); }
bool File::lockExclusive() { return flockWhole(true); }

bool File::lockOpen(bool exclusive) {
  // A descriptor open for reading holds no write lock: over a network the byte is all there is,
  // so an exclusive opening through one is refused, as the network file system refuses its flock.
  if (exclusive && readOnly_ && network_) {
    errno = EBADF;
    return false;
  }
  if (!lockRange(kOpenLock.offset, kOpenLock.length, exclusive, LockKind::Open)) return false;
  if (network_ || flockWhole(exclusive)) return true;
  const int err = errno;
  unlockRange(kOpenLock.offset, kOpenLock.length);
  errno = err;
  return false;
}

static struct flock rangeOf(short type, uint64_t off, uint64_t len) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(off);
  fl.l_len = off_t(len);
  fl.l_pid = 0;  // required for OFD locks
  return fl;
}

// Whether a lock call's errno says that another opening holds a conflicting lock (a refusal), as
// against a failure: the server could not be reached, the file is gone from it (ESTALE), or the
// file system keeps no locks (ENOLCK).
static bool refusedByHolder(int err) { return err == EACCES || err == EAGAIN || err == EWOULDBLOCK; }

// A lock call that failed: the user is told the file and the error, never that another workstation
// uses it.
[[noreturn]] static void lockFailed(const std::string& path, int err) {
  throw Error(ErrorKind::LockFailed, "Lock error: " + osText(err), "lock", path, err, true);
}

bool File::rangeLockRefused(uint64_t off, uint64_t len, LockKind kind) {
  if (!seamsInstalled_) return false;
  if (int err = faultAt({Call::Lock, path_, off, len, kind})) {
    if (!refusedByHolder(err)) lockFailed(path_, err);
    errno = err;
    return true;
  }
  return false;
}

bool File::tryRangeLock(uint64_t off, uint64_t len, bool exclusive) {
  if (seamsInstalled_) {
    if (auto& fault = rangeLockFault()) {
      if (int err = fault(*this, off, len)) {
        if (!refusedByHolder(err)) lockFailed(path_, err);
        errno = err;
        return false;
      }
    }
  }
  // A read-only descriptor cannot hold a write lock; a shared lock is what it can honestly take.
  short type = (exclusive && !readOnly_) ? F_WRLCK : F_RDLCK;
  struct flock fl = rangeOf(type, off, len);
  for (;;) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      keptSize_.reset();  // a granted lock revalidates what a network client keeps
      return true;
    }
    if (errno == EINTR) continue;
    if (!refusedByHolder(errno)) lockFailed(path_, errno);
    return false;
  }
}

bool File::lockRange(uint64_t off, uint64_t len, bool exclusive, LockKind kind) {
  return !rangeLockRefused(off, len, kind) && tryRangeLock(off, len, exclusive);
}

bool File::lockRangeWaiting(uint64_t off, uint64_t len, bool exclusive, LockKind kind) {
  if (rangeLockRefused(off, len, kind)) return false;
  if (tryRangeLock(off, len, exclusive)) return true;  // mostly: no clock to read then
  // By the clock, not by a count of tries: on a busy machine a sleep may last far longer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int i = 0;; ++i) {
    if (tryRangeLock(off, len, exclusive)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(i < 100 ? 50 : 500));
  }
}

std::optional<bool> File::lockedElsewhere(uint64_t off, uint64_t len, LockKind kind) {
  if (seamsInstalled_ && faultAt({Call::Lock, path_, off, len, kind})) return std::nullopt;
  // Asked as a write lock, which meets every other lock, read or write; an open file
  // description's own locks never meet it.
  struct flock fl = rangeOf(F_WRLCK, off, len);
  while (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return fl.l_type != F_UNLCK;
}

void File::unlockRange(uint64_t off, uint64_t len) noexcept {
  if (fd_ < 0) return;
  struct flock fl = rangeOf(F_UNLCK, off, len);
  while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

}  // namespace rt::db
