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
//   nfs_probe mandatory FILE_A FILE_B         one file as two mounts see it, on a server with
//                                             mandatory locks (SMB): a table of reads and writes
//                                             beside locks of another handle (of the other mount,
//                                             of the same mount) and of the same handle; exit 1
//                                             when one differs from what such a server gives
//   nfs_probe memoopen TABLE_A TABLE_B COUNT  one table through two mounts: A writes memos without
//                                             a pause while B opens the table COUNT times and reads
//                                             its memo; prints the openings that failed
//   nfs_probe pack TABLE_A TABLE_B            one table with memos through two mounts: B opens it;
//                                             A's PACK is killed at its first rename, then at its
//                                             second, ...; after each kill B opens it again at
//                                             once and checks every memo against its record and
//                                             that the PACK's journal was finished; prints a line
//                                             per kill, exit 1 when one is wrong
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/core/error.h"
#include "runtime/core/std_functions.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/file.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/swap_journal.h"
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

// What a read (or write) of byte `off` through the descriptor gives: true when it went through.
bool readsByte(int fd, uint64_t off) {
  char c;
  return ::pread(fd, &c, 1, off_t(off)) == 1;
}
bool writesByte(int fd, uint64_t off) { return ::pwrite(fd, "x", 1, off_t(off)) == 1; }

int mandatory(const std::string& fileA, const std::string& fileB) {
  struct Case {
    const char* what;
    std::function<bool(int a, int a2, int b)> granted;  // whether the last read or write went through
    bool expected;
  };
  const Case cases[] = {
      {"A write-locks byte 0; B (the other mount) reads it",
       [](int a, int, int b) { return rangeLock(a, F_WRLCK, 0) && readsByte(b, 0); }, false},
      {"A write-locks byte 0; A2 (another handle, same mount) reads it",
       [](int a, int a2, int) { return rangeLock(a, F_WRLCK, 0) && readsByte(a2, 0); }, false},
      {"A write-locks byte 0 (process lock); A2 (same process) reads it",
       [](int a, int a2, int) { return rangeLock(a, F_WRLCK, 0, F_SETLK) && readsByte(a2, 0); }, false},
      {"A write-locks byte 0; A reads and writes it",
       [](int a, int, int) { return rangeLock(a, F_WRLCK, 0) && readsByte(a, 0) && writesByte(a, 0); }, true},
      {"A write-locks byte 0; B reads byte 1",
       [](int a, int, int b) { return rangeLock(a, F_WRLCK, 0) && readsByte(b, 1); }, true},
      {"A read-locks byte 0; B reads it",
       [](int a, int, int b) { return rangeLock(a, F_RDLCK, 0) && readsByte(b, 0); }, true},
      {"A read-locks byte 0; B writes it",
       [](int a, int, int b) { return rangeLock(a, F_RDLCK, 0) && writesByte(b, 0); }, false},
      {"A read-locks byte 0; A writes it",
       [](int a, int, int) { return rangeLock(a, F_RDLCK, 0) && writesByte(a, 0); }, false},
      {"A write-locks and unlocks byte 0; B writes it",
       [](int a, int, int b) { return rangeLock(a, F_WRLCK, 0) && rangeLock(a, F_UNLCK, 0) && writesByte(b, 0); },
       true},
  };
  int differ = 0;
  std::printf("%-74s %-8s %s\n", "probe", "granted", "(as on an SMB server)");
  for (const Case& c : cases) {
    const int a = openFile(fileA, O_RDWR), a2 = openFile(fileA, O_RDWR), b = openFile(fileB, O_RDWR);
    const bool granted = c.granted(a, a2, b);
    if (granted != c.expected) ++differ;
    std::printf("%-74s %-8s %s\n", c.what, granted ? "yes" : "no", granted == c.expected ? "ok" : "DIFFERS");
    ::close(b);
    ::close(a2);
    ::close(a);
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

// A writes memos until B has opened the table COUNT times.
int memoOpen(const std::string& tableA, const std::string& tableB, int count) {
  rt::db::DbfTable::create(tableA, {{"NR", 'C', 5, 0}, {"UWAGI", 'M', 10, 0}});
  rt::db::DbfTable::open(tableA, {})->append();
  int stop[2];
  if (::pipe(stop) != 0) throw std::runtime_error("pipe");
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::close(stop[1]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    auto a = rt::db::DbfTable::open(tableA, {true, false});
    char c;
    for (int n = 0; ::read(stop[0], &c, 1) < 0; ++n) {
      if (!a->lockRecord(1)) continue;
      a->goTo(1);
      a->put(1, rt::Value::text("uwaga " + std::to_string(n)));
      a->commit();
      a->unlockRecord(1);
    }
    a->close();
    ::_exit(0);
  }
  ::close(stop[0]);
  int failed = 0;
  std::string first;
  for (int k = 0; k < count; ++k) try {
      auto b = rt::db::DbfTable::open(tableB, {true, true});
      b->goTo(1);
      b->get(1);
      b->close();
    } catch (const std::exception& e) {
      if (!failed++) first = e.what();
    }
  ::close(stop[1]);
  int status = 0;
  ::waitpid(writer, &status, 0);
  std::printf("openings failed: %d of %d%s%s\n", failed, count, failed ? ", the first: " : "", first.c_str());
  return 0;
}

// A PACK of the table on A killed at its Nth rename, for N = 1, 2, ... until one ends; after each,
// B opens the table (within its name cache: it looked for the journal before) and checks it.
int packKilled(const std::string& tableA, const std::string& tableB) {
  constexpr int kRecords = 200;
  int wrong = 0;
  for (int kill = 1;; ++kill) {
    // What a kill before left (when B did not finish it) goes first.
    rt::db::File::removeQuietly(rt::db::SwapJournal::pathFor(tableA));
    if (DIR* d = ::opendir(rt::db::File::directoryOf(tableA).c_str())) {
      while (const dirent* e = ::readdir(d))
        if (std::string_view(e->d_name).ends_with(".tmp"))
          rt::db::File::removeQuietly(rt::db::File::directoryOf(tableA) + "/" + e->d_name);
      ::closedir(d);
    }
    rt::db::DbfTable::create(tableA, {{"NR", 'C', 5, 0}, {"UWAGI", 'M', 10, 0}});
    {
      auto t = rt::db::DbfTable::open(tableA, {});
      for (int n = 1; n <= kRecords; ++n) {
        t->append({{0, rt::Value::text(std::to_string(n))}, {1, rt::Value::text("uwaga " + std::to_string(n))}});
        if (n % 3 == 0) t->setDeleted(true);
      }
      t->commit();
      t->close();
    }
    // B knows the table and that no PACK journal is there.
    rt::db::DbfTable::open(tableB, {true, true})->close();
    rt::db::File::exists(rt::db::SwapJournal::pathFor(tableB));
    const pid_t packer = ::fork();
    if (packer == 0) {
      int renames = 0;
      rt::db::File::setFault([&](const rt::db::File::Point& p) {
        if (p.call == rt::db::File::Call::Rename && ++renames == kill) ::_exit(9);
        return 0;
      });
      try {
        rt::db::DbfTable::open(tableA, {})->pack();
      } catch (const std::exception& e) {
        std::printf("PACK failed: %s\n", e.what());
        ::_exit(2);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(packer, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 0) break;  // it reached its end: no more renames
    if (WEXITSTATUS(status) != 9) return 2;
    int mismatched = 0, records = 0;
    std::string error;
    try {
      // The server lets go of a dead process's handles (and their locks) when its client says they
      // are closed, which may come a moment after the process is gone: until then the table is
      // refused as in exclusive use, as a workstation would see it.
      std::unique_ptr<rt::db::DbfTable> b;
      for (int tries = 0; !b; ++tries) {
        try {
          b = rt::db::DbfTable::open(tableB, {true, true});
        } catch (const std::exception& e) {
          if (tries == 100 || std::string_view(e.what()).find("exclusive use") == std::string_view::npos) throw;
          ::usleep(20000);
        }
      }
      records = int(b->recCount());
      for (int r = 1; r <= records; ++r) {
        b->goTo(uint32_t(r));
        std::string nr = b->get(0).str();
        nr.erase(nr.find_last_not_of(' ') + 1);
        if (b->get(1).str() != "uwaga " + nr) ++mismatched;
      }
      b->close();
    } catch (const std::exception& e) {
      error = e.what();
    }
    const bool journalLeft = rt::db::File::listed(rt::db::SwapJournal::pathFor(tableA));
    std::printf("killed at rename %d: %d records, %d memos not their record's, journal %s%s%s\n", kill, records,
                mismatched, journalLeft ? "left" : "finished", error.empty() ? "" : ", opening failed: ",
                error.c_str());
    if (mismatched || journalLeft || !error.empty()) ++wrong;
  }
  return wrong ? 1 : 0;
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
    if (mode == "mandatory" && argc == 4) return mandatory(argv[2], argv[3]);
    if (mode == "memoopen" && argc == 5) return memoOpen(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "pack" && argc == 4) return packKilled(argv[2], argv[3]);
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
  std::fprintf(stderr, "usage: nfs_probe locks FILE_A FILE_B nfs|local | hold TABLE | exclusive TABLE | replaced TABLE SERVED_TABLE | memo TABLE_A TABLE_B | appears NAME SERVED_NAME | mandatory FILE_A FILE_B | memoopen TABLE_A TABLE_B COUNT | pack TABLE_A TABLE_B\n");
  return 64;
}
