// The installer's hold of an installed system.
#include "patch/system_lock.h"

#include <cerrno>

#include "runtime/core/error.h"

namespace patch {

using rt::db::File;

namespace {

// A lock refused because another opening holds it (as against one the file system cannot take).
bool heldElsewhere() { return errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES; }

// The lock file, made by the first run and kept (never emptied: another installer may hold it).
File openLockFile(const std::string& path) {
  try {
    return File::open(path);
  } catch (const rt::Error& e) {
    if (e.osCode() != ENOENT) throw;
  }
  return File::create(path);
}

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
  // The lock every installer takes, over any file system.
  try {
    lockFile_ = openLockFile(systemDir + "/" + kLockFile);
    if (!lockFile_.lockRange(0, 1) && heldElsewhere()) return;
  } catch (const rt::Error&) {
    // No file can be made there: the directory's lock, where there is one, holds alone.
  }
  held_ = true;
}

}  // namespace patch
