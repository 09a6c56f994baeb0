// The hold one installer has on an installed system for its whole run: taken at start-up, before
// anything of the system is read, and let go only after the run's journal is gone. A second
// installer on the same system (from this or another workstation) is refused at once.
//
// The hold is a byte-range lock on the file kLockFile in the system's directory: a network file
// system carries byte-range locks to its server, where they meet those of the server's own
// processes and of every other workstation. The file is made by the first run and stays (empty);
// it is never removed, as a run that removed it could let the next one lock a new file while a
// third still locks the old. A whole-file lock on the directory itself is taken beside it, so
// that an installer that does not know the lock file still meets this one where directories can
// be locked; where they cannot (a network file system), the byte-range lock alone holds. Only
// that lock makes the hold: a lock file that cannot be opened for writing, or a lock the file
// system refuses, ends the run before it touches anything.
#pragma once

#include <string>

#include "runtime/db/file.h"

namespace patch {

inline constexpr const char* kLockFile = "UZUP_KOP.LCK";

class SystemLock {
 public:
  // `systemDir`: the installed system's directory (a Linux path).
  explicit SystemLock(const std::string& systemDir);

  // False when another installer holds the system, or when it cannot be locked (failure()).
  bool held() const { return held_; }
  // The system's error code when the lock file could not be opened for writing or locked, as
  // against being held by another installer; 0 otherwise.
  int failure() const { return failure_; }
  const std::string& lockPath() const { return lockPath_; }

 private:
  rt::db::File directory_;
  rt::db::File lockFile_;
  std::string lockPath_;
  bool held_ = false;
  int failure_ = 0;
};

}  // namespace patch
