// rt::db::File: the one seam between the table engine and the disk.
//
// An owned descriptor (closed by the destructor, which never throws), reads and writes of exact
// lengths at given offsets, size, truncate and sync, a table's open lock (lockOpen) and whole-file
// flock, and byte-range locks taken as open-file-description locks
// (F_OFD_SETLK), so closing another descriptor of the same file drops none of them. A lock call
// is non-blocking (a lock held elsewhere is refused at once), except lockRangeWaiting(), which
// waits a bounded time.
//
// Failures are rt::Error naming the file. Every call that changes the disk or takes a lock passes
// through one test seam first (setFault), where a test may fail it, refuse the lock, or kill the
// process at that point.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rt::db {

class File {
 public:
  enum class Access { ReadOnly, ReadWrite };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file; rt::Error(Open) naming it when that fails.
  static File open(const std::string& path, Access access = Access::ReadWrite);
  // Creates (or empties) a file for reading and writing; rt::Error(Create) when that fails.
  static File create(const std::string& path);
  // Removes the name `path`; one that is not there counts as removed. rt::Error(Write) naming it
  // when that fails.
  static void remove(const std::string& path);
  // The same for a cleanup that has nothing to do about a failure: 0 or the errno (errno is set).
  static int removeQuietly(const std::string& path) noexcept;
  // Opens a file for reading and writing, made empty when there is none; one that is there is
  // never emptied (another process may be using it). A file made here gets `newMode` whole when
  // it is nonzero, else 0666 less the umask. rt::Error(Open) naming it when that fails.
  static File openOrCreate(const std::string& path, mode_t newMode = 0);

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool readOnly() const { return readOnly_; }
  void close() noexcept;
  // The close of a file this descriptor wrote: a network file system reports there a write it
  // could not carry to the server. rt::Error(Write) "close" naming the file when the close fails
  // or a sync of the file failed before (syncFailed); nothing is thrown for a file never written.
  void closeReporting();

  // Reads exactly n bytes at off; a file too short is rt::Error(Corrupt) "truncated" naming it.
  void readExact(uint64_t off, void* buf, size_t n) const;
  // Reads up to n bytes at off (fewer only at the end of the file); returns the count.
  size_t readSome(uint64_t off, void* buf, size_t n) const;
  // Writes exactly n bytes at off; a short or failed write is rt::Error(Write) naming the file.
  void writeExact(uint64_t off, const void* buf, size_t n);

  // The same for the file's first page, which is mapped shared on first use: the table and index
  // headers that every locked write reads and rewrites then cost no system call. The mapping and
  // other processes' pread/pwrite share the page cache, so both see the same bytes at once.
  // Bytes past the part of the file that existed when it was mapped go through pread/pwrite, and so
  // does every byte of a file on a network file system. A write through the mapping is a write of
  // the file like any other: it passes the seams and counts as unsynced (writtenSinceSync) until
  // the next sync, which carries the mapped page with the rest.
  void readHead(uint64_t off, void* buf, size_t n) const;
  void writeHead(uint64_t off, const void* buf, size_t n);
  // The same for bytes whose loss costs no data (a mark of a write in progress taken off once what
  // it covers is synced, or is covered by another flag): written through the mapping like any
  // other, they do not make the file unsynced, so no sync is made for them alone; the next sync
  // carries them with the rest.
  void writeHeadLeftToCache(uint64_t off, const void* buf, size_t n);

  // True for a file on a network file system (any not known to be local: file_system_kind.h),
  // found when it was opened: there another workstation's writes reach this machine's page cache
  // only through the locks, so nothing may trust what the cache holds without them.
  bool onNetwork() const { return network_; }
  // Test seam: files opened from now on count as network files (or not, again).
  static void setTreatAsNetwork(bool on);
  // Test seam: files opened from now on answer size() with their size at the opening (grown by
  // their own writes) until a lock on them is granted, as a network client answers from the
  // attributes it keeps, which only an open or a granted lock revalidates (or not, again).
  static void setSizeKeptUntilLocked(bool on);

  uint64_t size() const;
  void truncate(uint64_t length);
  // rt::Error(Write) "sync" naming the file when it fails. A failed sync is remembered for good:
  // the system marks the pages it could not write clean, so a later sync would find nothing to
  // write and succeed over lost data. Every later sync and closeReporting fails the same way.
  void sync();
  // The errno of the sync that failed, 0 while none did.
  int syncFailed() const { return syncError_; }
  // Whether this descriptor wrote (or truncated) the file since its last sync (or a sync of it
  // failed), writes left to the cache (writeHeadLeftToCache) aside: the one account of what a
  // commit must sync, header-page writes included. The sync only then.
  bool writtenSinceSync() const { return written_ || syncError_ != 0; }
  // Writes n bytes at off and puts them on the disk before it returns: a data sync of their pages
  // alone (a write with RWF_DSYNC), so that the file's other pages written since its last sync stay
  // in the system's cache and cost nothing here; where the system cannot sync a range, the whole
  // file is synced. The fault seam sees a Write and then a Sync; the sync observers see a range
  // sync (setRangeSyncObserver). What the file wrote before still counts as unsynced.
  void writeDurably(uint64_t off, const void* buf, size_t n);
  void syncIfWritten() {
    if (writtenSinceSync()) sync();
  }
  // Starts writing back what this descriptor wrote since its last sync, without waiting: a sync of
  // another file that follows then runs on the disk beside it. The sync of this file still decides
  // (a failed writeback stays with the file for its sync to report).
  void startWriteback() noexcept;
  // Whether `e` tells of a write that reached the system's cache and not the disk: a sync or the
  // close of a written file failed.
  static bool notOnDisk(const std::exception& e);
  // Renames the file over `newPath` (an existing file there is replaced in one step) and takes
  // that name; rt::Error(Write) naming the file when it fails.
  void renameTo(const std::string& newPath);
  static void rename(const std::string& from, const std::string& to);
  static bool exists(const std::string& path);
  // Whether the name is there as a listing of its directory gives it. A network client may answer
  // exists() from a name's absence it keeps for half a minute; opening the directory revalidates
  // it (and the names it lacks) with the server. For a file another workstation may have written
  // since this one last looked (a journal), asked after the lock that orders the two.
  static bool listed(const std::string& path);
  // The directory part of `path` ("." when it has none).
  static std::string directoryOf(const std::string& path);
  // The last part of `path`, past its directory.
  static std::string nameOf(const std::string& path);
  // `path` without the extension of its last part (the base name companion files share).
  static std::string withoutExtension(const std::string& path);
  // Makes the renames and creations done in the directory of `path` durable.
  static void syncDirectoryOf(const std::string& path);
  // The same for the directory `dir` itself.
  static void syncDirectory(const std::string& dir);
  // True when this descriptor's file is the one `path` names now (not one renamed over since), as
  // an opening of the name finds it (which a network client revalidates; a stat it may not).
  bool isAt(const std::string& path) const;
  // A name for a new file beside the file `path` stands for (same directory, so a rename can
  // replace it; see replacementTarget), unique to this process.
  static std::string siblingTemporary(const std::string& path);
  // The process id in the ".<pid>.tmp" end that siblingTemporary gives a name; none when
  // `suffix` is not such an end.
  static std::optional<pid_t> temporaryPid(std::string_view suffix);

  // Replacing a live file by a new one renamed over it (PACK, ZAP, REINDEX, a restored copy).
  // A live name that is a symbolic link stands for the file it points to: the replacement goes over
  // that file and the link stays a link. The new file takes the replaced file's mode, and its
  // owner and group where this process may give them, so that the other users of a shared
  // directory keep their rights. `fresh` must lie in the target's directory (siblingTemporary).
  static std::string replacementTarget(const std::string& livePath);
  static void putInPlace(const std::string& fresh, const std::string& livePath);
  // The same for this descriptor's file, which then goes by the live name.
  void replace(const std::string& livePath);

  // Whole-file flock, non-blocking: false when another opening holds a conflicting lock.
  bool lockShared();
  bool lockExclusive();
  // A table's open lock, non-blocking: the byte kOpenLock (lock_scheme.h) read-locked for a shared
  // opening, write-locked for an exclusive one, and on a local file system the whole-file flock
  // beside it (which other programs on this machine's disk may take alone). Over a network no flock
  // is taken: the server would see it as a lock over the whole file, which meets every record lock
  // of the other workstations. False, errno set, when a conflicting lock is held elsewhere.
  bool lockOpen(bool exclusive);

  // What a byte-range lock is for, as the fault seam names it.
  enum class LockKind { Record, FileLock, Header, Index, Memo, Open, Other };

  // Byte-range lock, non-blocking: false when another opening holds a conflicting one (the call
  // refused with EACCES or EAGAIN). Any other failure of the call (EIO or ESTALE from a server that
  // failed for a moment, ENOLCK from a file system that keeps no locks) is rt::Error(LockFailed) "lock"
  // naming the file and the error, here and in every call that takes a lock below: it is not
  // another workstation's use.
  bool lockRange(uint64_t off, uint64_t len, bool exclusive = true, LockKind kind = LockKind::Other);
  void unlockRange(uint64_t off, uint64_t len) noexcept;
  // Whether another opening (another process, or another descriptor of this one) holds any lock
  // on the range, without taking one; nothing when the file system cannot tell (the fault seam
  // sees it as a lock call of `kind`).
  std::optional<bool> lockedElsewhere(uint64_t off, uint64_t len, LockKind kind);
  // The same for a lock others hold only for the moment of a write (a header, index or memo
  // lock): waits about two seconds at most, never forever; false when it was not granted.
  bool lockRangeWaiting(uint64_t off, uint64_t len, bool exclusive = true, LockKind kind = LockKind::Other);

  // Test seam: called before every call that changes the disk or takes a lock (and before the
  // closeReporting of a file written since its sync: Close), with what the call is. A nonzero return is taken as the errno of the call: it fails with rt::Error as the system
  // call would, and a lock is not granted (a waiting lock is refused at once, not waited for):
  // refused for EACCES or EAGAIN, failed (rt::Error) for any other errno; lockedElsewhere cannot
  // tell for any.
  // A test may also end the process there, before the call. Pass an empty function to remove it.
  enum class Call { Create, Write, Truncate, Rename, Unlink, Sync, SyncDirectory, Lock, Close };
  struct Point {
    Call call;
    const std::string& path;  // a Rename's new name; a directory's for SyncDirectory
    uint64_t off = 0;         // Write, Truncate (the new length), Lock
    uint64_t len = 0;         // Write, Lock (0 for a whole-file flock)
    LockKind lock = LockKind::Other;  // Lock
  };
  using Fault = std::function<int(const Point& point)>;
  static void setFault(Fault fault);

  // Narrower test seams, consulted after setFault's:
  // Called before every write with the file, offset and length, and before every rename with the
  // new name, offset 0 and length 0; a nonzero return is taken as the errno of a failed write.
  using WriteFault = std::function<int(const std::string& path, uint64_t off, size_t len)>;
  static void setWriteFault(WriteFault fault);
  // Test seam: called after every sync of a file (sync) or a directory (syncDirectoryOf) with its
  // path, so that a test can tell which writes a power loss would keep.
  using SyncObserver = std::function<void(const std::string& path)>;
  static void setSyncObserver(SyncObserver observer);
  // Test seam: called after every writeDurably with its file and bytes: only their pages are synced.
  using RangeSyncObserver = std::function<void(const std::string& path, uint64_t off, uint64_t len)>;
  static void setRangeSyncObserver(RangeSyncObserver observer);
  // Test seam: called before every call that changes a file or a directory (a write, a creation,
  // a truncation, a rename with each of its names, a removal) with the path it changes, so that a
  // test can follow what reaches the disk and when.
  using ChangeObserver = std::function<void(const std::string& path)>;
  static void setChangeObserver(ChangeObserver observer);
  // Test seam: called before every whole-file flock with the file and whether the lock is
  // exclusive; a nonzero return is taken as the errno of a refused flock (a network file system
  // refuses an exclusive flock on a descriptor opened for reading, and any flock on a directory).
  using FlockFault = std::function<int(const File& file, bool exclusive)>;
  static void setFlockFault(FlockFault fault);
  // Test seam: the same before every byte-range lock (a file system that keeps no such locks
  // refuses them with ENOLCK).
  using RangeLockFault = std::function<int(const File& file, uint64_t off, uint64_t len)>;
  static void setRangeLockFault(RangeLockFault fault);
  // Test seam: called before every read through pread (readExact, readSome, and readHead past
  // the mapped page) with the file and the range; a nonzero return is taken as the errno of a
  // failed read (EIO from a file server, or EACCES where another handle's lock refuses it).
  using ReadFault = std::function<int(const File& file, uint64_t off, size_t len)>;
  static void setReadFault(ReadFault fault);

 private:
  File(int fd, std::string path, bool readOnly);
  // The mapped first page, or null; headLen_ bytes of it lie inside the file.
  uint8_t* head(uint64_t off, size_t n) const;
  void unmapHead() noexcept;
  // Before every write: a read-only file refuses it, and the test seams see it. Programs install no
  // seam, so a write costs them one look at a flag here.
  void checkWriteFault(uint64_t off, size_t n) {
    if (readOnly_ || seamsInstalled_) refuseOrShowWrite(off, n);
    written_ = true;
  }
  void refuseOrShowWrite(uint64_t off, size_t n);
  // Whether a test installed a fault seam or a change observer.
  static inline bool seamsInstalled_ = false;
  static void noteSeams();
  bool flockWhole(bool exclusive);
  bool rangeLockRefused(uint64_t off, uint64_t len, LockKind kind);
  bool tryRangeLock(uint64_t off, uint64_t len, bool exclusive);

  int fd_ = -1;
  std::string path_;
  bool readOnly_ = false;
  bool network_ = false;
  mutable uint8_t* head_ = nullptr;
  mutable size_t headLen_ = 0;
  mutable bool headTried_ = false;
  bool written_ = false;
  int syncError_ = 0;
  std::optional<uint64_t> keptSize_;  // setSizeKeptUntilLocked
};

}  // namespace rt::db
