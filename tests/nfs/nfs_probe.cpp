// Probes of the locks two workstations meet on, and a table opening held or tried as one of them.
//
//   nfs_probe locks FILE_A FILE_B nfs|local   one file as the two sides see it (two mounts, or the
//                                             same path twice on a local disk): prints a table of
//                                             probes, exit 1 when one differs from what that kind
//                                             of file system gives
//   nfs_probe hold TABLE                      opens the table shared, says "open", and keeps it
//                                             open until a line comes on its input
//   nfs_probe exclusive TABLE                 tries an exclusive opening: "granted" or "refused"
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/work_areas.h"

namespace {

constexpr uint64_t kRecordByte = 0x7FFFFFFE - 1;  // record 1 of a table with a structural index

int openFile(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(2);
  }
  return fd;
}

bool rangeLock(int fd, short type, uint64_t off, int cmd = F_OFD_SETLK) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(off);
  fl.l_len = 1;
  return ::fcntl(fd, cmd, &fl) == 0;
}

bool flockNb(int fd, int op) { return ::flock(fd, op | LOCK_NB) == 0; }

struct Probe {
  const char* what;
  std::function<bool(int a, int aRead, int b)> granted;  // what side B (or A alone) is granted
  bool onNfs, onLocal;
};

int locks(const std::string& fileA, const std::string& fileB, bool nfs) {
  const Probe probes[] = {
      {"A flock shared; B write-locks a record byte",
       [](int a, int, int b) { return flockNb(a, LOCK_SH) && rangeLock(b, F_WRLCK, kRecordByte); }, false, true},
      {"A flock shared; B read-locks a record byte",
       [](int a, int, int b) { return flockNb(a, LOCK_SH) && rangeLock(b, F_RDLCK, kRecordByte); }, true, true},
      {"A flock exclusive; B read-locks a record byte",
       [](int a, int, int b) { return flockNb(a, LOCK_EX) && rangeLock(b, F_RDLCK, kRecordByte); }, false, true},
      {"A flock exclusive; B flock shared",
       [](int a, int, int b) { return flockNb(a, LOCK_EX) && flockNb(b, LOCK_SH); }, false, false},
      {"A flock shared; B flock exclusive",
       [](int a, int, int b) { return flockNb(a, LOCK_SH) && flockNb(b, LOCK_EX); }, false, false},
      {"A flock exclusive through a descriptor open for reading",
       [](int, int aRead, int) { return flockNb(aRead, LOCK_EX); }, false, true},
      {"A flock shared, locks and unlocks a record byte; B write-locks that byte",
       [](int a, int, int b) {
         return flockNb(a, LOCK_SH) && rangeLock(a, F_WRLCK, kRecordByte) && rangeLock(a, F_UNLCK, kRecordByte) &&
                rangeLock(b, F_WRLCK, kRecordByte);
       },
       true, true},
      {"A flock shared, locks and unlocks a record byte; B write-locks another record byte",
       [](int a, int, int b) {
         return flockNb(a, LOCK_SH) && rangeLock(a, F_WRLCK, kRecordByte) && rangeLock(a, F_UNLCK, kRecordByte) &&
                rangeLock(b, F_WRLCK, kRecordByte - 5);
       },
       false, true},
      {"A write-locks a record byte (OFD); B the same byte",
       [](int a, int, int b) { return rangeLock(a, F_WRLCK, kRecordByte) && rangeLock(b, F_WRLCK, kRecordByte); },
       false, false},
      {"A write-locks a record byte (OFD); B the next byte",
       [](int a, int, int b) { return rangeLock(a, F_WRLCK, kRecordByte) && rangeLock(b, F_WRLCK, kRecordByte + 1); },
       true, true},
      {"A write-locks a record byte (process lock); B the same byte",
       [](int a, int, int b) {
         return rangeLock(a, F_WRLCK, kRecordByte, F_SETLK) && rangeLock(b, F_WRLCK, kRecordByte);
       },
       false, false},
      {"A read-locks the open lock's byte; B read-locks it",
       [](int a, int, int b) {
         return rangeLock(a, F_RDLCK, rt::db::kOpenLock.offset) && rangeLock(b, F_RDLCK, rt::db::kOpenLock.offset);
       },
       true, true},
      {"A read-locks the open lock's byte; B write-locks a record byte",
       [](int a, int, int b) { return rangeLock(a, F_RDLCK, rt::db::kOpenLock.offset) && rangeLock(b, F_WRLCK, kRecordByte); },
       true, true},
      {"A read-locks the open lock's byte; B write-locks it",
       [](int a, int, int b) {
         return rangeLock(a, F_RDLCK, rt::db::kOpenLock.offset) && rangeLock(b, F_WRLCK, rt::db::kOpenLock.offset);
       },
       false, false},
  };
  int differ = 0;
  std::printf("%-74s %-8s %s\n", "probe", "granted", nfs ? "(as on NFS)" : "(as on a local disk)");
  for (const Probe& p : probes) {
    // Fresh descriptors for every probe: closing them ends every lock the probe took.
    const int a = openFile(fileA, O_RDWR), aRead = openFile(fileA, O_RDONLY), b = openFile(fileB, O_RDWR);
    const bool granted = p.granted(a, aRead, b);
    const bool expected = nfs ? p.onNfs : p.onLocal;
    if (granted != expected) ++differ;
    std::printf("%-74s %-8s %s\n", p.what, granted ? "yes" : "no", granted == expected ? "ok" : "DIFFERS");
    ::close(b);
    ::close(aRead);
    ::close(a);
    // A process lock ends with any close of the file by the process, which the ones above did.
  }
  return differ ? 1 : 0;
}

rt::db::WorkArea* use(const std::string& table, bool shared) {
  rt::db::UseOptions o;
  o.shared = shared;
  try {
    return &rt::db::workAreas().use(table, o);
  } catch (const rt::Error& e) {
    if (e.kind() != rt::ErrorKind::NetErr) throw;
    return nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  try {
    rt::registerStandardFunctions();
    if (mode == "locks" && argc == 5) return locks(argv[2], argv[3], std::string(argv[4]) == "nfs");
    if (mode == "hold" && argc == 3) {
      if (!use(argv[2], true)) {
        std::printf("refused\n");
        return 1;
      }
      std::printf("open\n");
      std::fflush(stdout);
      std::string line;
      std::getline(std::cin, line);
      rt::db::workAreas().closeAll();
      return 0;
    }
    if (mode == "exclusive" && argc == 3) {
      std::printf("%s\n", use(argv[2], false) ? "granted" : "refused");
      rt::db::workAreas().closeAll();
      return 0;
    }
  } catch (const std::exception& e) {
    std::printf("FAIL %s: %s\n", mode.c_str(), e.what());
    return 2;
  }
  std::fprintf(stderr, "usage: nfs_probe locks FILE_A FILE_B nfs|local | hold TABLE | exclusive TABLE\n");
  return 64;
}
