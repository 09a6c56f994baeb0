// Probes of the locks two workstations meet on, and a table opening held or tried as one of them.
//
//   nfs_probe locks FILE_A FILE_B nfs|local   one file as the two sides see it (two mounts, or the
//                                             same path twice on a local disk): prints a table of
//                                             probes, exit 1 when one differs from what that kind
//                                             of file system gives
//   nfs_probe hold TABLE                      opens the table shared, says "open", and keeps it
//                                             open until a line comes on its input
//   nfs_probe exclusive TABLE                 tries an exclusive opening: "granted" or "refused"
//   nfs_probe replaced TABLE SERVED_TABLE     opens the table (through a mount) while the server's
//                                             copy is replaced between the opening's open and its
//                                             lock, as another workstation's PACK would: prints
//                                             the records of the table it went on with, "2" for
//                                             the replacement, "1" for the replaced one
//   nfs_probe memo TABLE_A TABLE_B            one table through two mounts: B opens it, A writes a
//                                             memo, B locks the record, reads the memo and saves
//                                             the record's other field;
//                                             prints the memo as B read it and as it is after that
//   nfs_probe appears NAME SERVED_NAME        looks for a missing name (through a mount), makes
//                                             the server's file, as another workstation would, and
//                                             says whether a stat and a listing find it at once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/file.h"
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

void makeTable(const std::string& path, int records) {
  rt::db::DbfTable::create(path, {{"NAZWA", 'C', 10, 0}});
  auto t = rt::db::DbfTable::open(path, {});
  for (int i = 0; i < records; ++i) t->append();
  t->close();
}

int replaced(const std::string& table, const std::string& served) {
  makeTable(served, 1);
  const std::string replacement = served + ".new";
  makeTable(replacement, 2);
  rt::db::DbfTable::open(table, {true, true})->close();  // the client now knows the name's file
  bool done = false;
  rt::db::File::setFault([&](const rt::db::File::Point& p) {
    if (p.call == rt::db::File::Call::Lock && p.lock == rt::db::File::LockKind::Open && !done) {
      done = true;
      if (::rename(replacement.c_str(), served.c_str()) != 0) std::perror("rename");
    }
    return 0;
  });
  auto t = rt::db::DbfTable::open(table, {true, true});
  rt::db::File::setFault({});
  std::printf("%u\n", t->recCount());
  return 0;
}

int memo(const std::string& tableA, const std::string& tableB) {
  rt::db::DbfTable::create(tableA, {{"NR", 'C', 5, 0}, {"UWAGI", 'M', 10, 0}});
  rt::db::DbfTable::open(tableA, {})->append();
  auto b = rt::db::DbfTable::open(tableB, {true, false});  // B's client keeps what it saw
  auto a = rt::db::DbfTable::open(tableA, {true, false});
  const auto write = [](rt::db::DbfTable& t, size_t field, const char* text) {
    t.goTo(1);
    if (!t.lockRecord(1)) throw std::runtime_error("record lock refused");
    t.put(field, rt::Value::text(text));
    t.commit();
    t.unlockRecord(1);
  };
  write(*a, 1, "uwaga A");
  // B's record lock revalidates the table file, not the memo file.
  if (!b->lockRecord(1)) throw std::runtime_error("record lock refused");
  b->goTo(1);
  const std::string read = b->get(1).str();
  b->put(0, rt::Value::text("8"));
  b->commit();
  b->unlockRecord(1);
  a->close();
  b->close();
  auto after = rt::db::DbfTable::open(tableA, {true, true});  // an opening asks the server again
  after->goTo(1);
  std::printf("B read \"%s\", kept \"%s\"\n", read.c_str(), after->get(1).str().c_str());
  return 0;
}

int appears(const std::string& name, const std::string& served) {
  if (rt::db::File::exists(name)) {
    std::printf("there before\n");
    return 1;
  }
  rt::db::File::create(served).close();
  const bool byStat = rt::db::File::exists(name);
  const bool byListing = rt::db::File::listed(name);  // after the stat: it revalidates the name
  std::printf("stat %s, listing %s\n", byStat ? "finds it" : "misses it", byListing ? "finds it" : "misses it");
  return 0;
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
    if (mode == "memo" && argc == 4) return memo(argv[2], argv[3]);
    if (mode == "appears" && argc == 4) return appears(argv[2], argv[3]);
    if (mode == "replaced" && argc == 4) return replaced(argv[2], argv[3]);
    if (mode == "exclusive" && argc == 3) {
      std::printf("%s\n", use(argv[2], false) ? "granted" : "refused");
      rt::db::workAreas().closeAll();
      return 0;
    }
  } catch (const std::exception& e) {
    std::printf("FAIL %s: %s\n", mode.c_str(), e.what());
    return 2;
  }
  std::fprintf(stderr, "usage: nfs_probe locks FILE_A FILE_B nfs|local | hold TABLE | exclusive TABLE | replaced TABLE SERVED_TABLE | memo TABLE_A TABLE_B | appears NAME SERVED_NAME\n");
  return 64;
}
