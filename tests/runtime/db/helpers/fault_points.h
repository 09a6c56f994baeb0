// Test helper: the points of File's failure seam (every call that changes the disk or takes a
// lock), recorded, failed one at a time, or killed at in a forked child.
#pragma once

#include <signal.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/db/file.h"
#include "tests/runtime/db/helpers/child_process.h"

namespace rt::db::testing {

using PointFilter = std::function<bool(const File::Point&)>;

inline bool anyPoint(const File::Point&) { return true; }

// Points on files whose path ends with one of `ends` (".dbf", "DZIENNIK.TXT").
inline PointFilter pointsOn(std::vector<std::string> ends) {
  return [ends = std::move(ends)](const File::Point& p) {
    for (const std::string& end : ends)
      if (p.path.ends_with(end)) return true;
    return false;
  };
}

// "write T.dbf", "lock:record T.dbf": what a loop names when a point leaves something wrong.
inline std::string describe(const File::Point& p) {
  static const char* const calls[] = {"create", "write", "truncate", "rename", "unlink", "sync", "sync-dir", "lock", "close"};
  static const char* const locks[] = {"record", "file", "header", "index", "memo", "open", "other"};
  std::string text = calls[int(p.call)];
  if (p.call == File::Call::Lock) text += std::string(":") + locks[int(p.lock)];
  return text + " " + File::nameOf(p.path);
}

// The errno a failed call of this kind gets: a lock is held elsewhere, anything else an I/O error.
inline int refusal(const File::Point& p) { return p.call == File::Call::Lock ? EAGAIN : EIO; }

// While it lives, records every point `counted` accepts, and fails the `failAt`-th of them
// (1-based; 0 fails none) as refusal() says.
class SeamProbe {
 public:
  explicit SeamProbe(PointFilter counted = anyPoint, int failAt = 0) {
    File::setFault([this, counted = std::move(counted), failAt](const File::Point& p) {
      if (!counted(p)) return 0;
      points_.push_back(describe(p));
      if (int(points_.size()) != failAt) return 0;
      failed_ = points_.back();
      return refusal(p);
    });
  }
  ~SeamProbe() { File::setFault({}); }
  SeamProbe(const SeamProbe&) = delete;
  SeamProbe& operator=(const SeamProbe&) = delete;

  const std::vector<std::string>& points() const { return points_; }
  // The point that was failed, if it was reached.
  const std::optional<std::string>& failed() const { return failed_; }

 private:
  std::vector<std::string> points_;
  std::optional<std::string> failed_;
};

// Runs `body` in a child killed just before the k-th point `counted` accepts; a body that passes
// k - 1 points and ends is killed just after it (the moment after its last call). The child's exit
// code: what `body` returned when it ended with fewer points, -SIGKILL when it was killed. The
// caller holds no open table (see child_process.h).
inline int killedAtPoint(int k, const PointFilter& counted, const std::function<int()>& body) {
  Child child([&](int, int) {
    int seen = 0;
    File::setFault([&](const File::Point& p) {
      if (counted(p) && ++seen == k) ::raise(SIGKILL);
      return 0;
    });
    const int code = body();
    if (seen == k - 1) ::raise(SIGKILL);
    return code;
  });
  return child.wait();
}

}  // namespace rt::db::testing
