// The installer's hold of an installed system.
#include "patch/system_lock.h"

#include <cerrno>

#include "runtime/core/error.h"

namespace patch {

using rt::db::File;

namespace {

// A lock refused because another opening holds it (as against one the file system cannot take).
bool heldElsewhere() { return errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES; }

}  // namespace

SystemLock::SystemLock(const std::string& systemDir) {
  // The directory first: an installer refused there has not even made the lock file.
  try {
    directory_ = File::open(systemDir, File::Access::ReadOnly);
    if (!directory_.lockExclusive() && errno == EWOULDBLOCK) return;
  } catch (const rt::Error&) {
    // A system directory that cannot be opened has nothing an update could change; the run fails
    // later on its own message.
  }
  // The lock every installer takes, over any file system. The file is made by the first run and
  // kept (never emptied: another installer may hold it), writable by every user, since another
  // user's installer locks it through a descriptor open for writing.
  lockPath_ = systemDir + "/" + kLockFile;
  try {
    lockFile_ = File::openOrCreate(lockPath_, 0666);
  } catch (const rt::Error& e) {
    failure_ = e.osCode() ? e.osCode() : EIO;
    return;
  }
  try {
    if (lockFile_.lockRange(0, 1)) {
      held_ = true;
      return;
    }
  } catch (const rt::Error& e) {  // the lock call failed (a server's error, no locks kept)
    failure_ = e.osCode() ? e.osCode() : EIO;
    return;
  }
  if (!heldElsewhere()) failure_ = errno;
}

}  // namespace patch
