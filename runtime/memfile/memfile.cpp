// Saving and restoring memory variables through memory files.
#include "runtime/memfile/memfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/file_names.h"
#include "runtime/core/names.h"
#include "runtime/db/file.h"

namespace rt::mem {
namespace {

// Closes a descriptor and removes a temporary file unless released.
class TempFile {
 public:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int close() {
    int r = ::close(fd_);
    fd_ = -1;
    return r;
  }
  void keep() { path_.clear(); }

 private:
  int fd_;
  std::string path_;
};

[[noreturn]] void fail(ErrorKind kind, const char* what, const char* op, std::string_view file, int err) {
  std::string description = std::string(what) + ": " + std::strerror(err);
  throw Error(kind, description, op, std::string(file), err, true);
}

}  // namespace

std::string withExtension(std::string_view name) {
  size_t lastSep = name.find_last_of("\\/:");
  std::string_view last = lastSep == std::string_view::npos ? name : name.substr(lastSep + 1);
  std::string out(name);
  if (!last.empty() && last.find('.') == std::string_view::npos) out += kExtension;
  return out;
}

std::vector<Variable> readFile(std::string_view name) {
  std::string path = mapPath(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(ErrorKind::Open, "Open error", "RESTORE", name, errno);
  TempFile guard(fd, {});
  std::string bytes;
  char buf[65536];
  while (true) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) fail(ErrorKind::Read, "Read error", "RESTORE", name, errno);
    if (r == 0) break;
    bytes.append(buf, size_t(r));
  }
  return decode(bytes, name);
}

void writeFile(std::string_view name, const std::vector<Variable>& vars) {
  std::string bytes = encode(vars);
  std::string path = mapPath(name, PathUse::Create);
  std::string dir = db::File::directoryOf(path);
  // Written whole and synced under a name of this writer's, then renamed over the file: a failure
  // or a kill leaves the old file as it was. Workstations sharing the directory may run processes
  // of the same number, so the name draws a random part too.
  std::random_device random;
  const std::string tmp = dir + "/.zefmem_" + std::to_string(::getpid()) + "_" + std::to_string(random());
  try {
    db::File f = db::File::create(tmp);
    f.writeExact(0, bytes.data(), bytes.size());
    f.sync();
    f.close();
    db::File::rename(tmp, path);
  } catch (const Error& e) {
    db::File::removeQuietly(tmp);
    fail(e.kind() == ErrorKind::Create ? ErrorKind::Create : ErrorKind::Write,
         e.kind() == ErrorKind::Create ? "Create error" : "Write error", "SAVE", name, e.osCode() ? e.osCode() : EIO);
  }
  // The rename itself reaches the disk with the directory; where that sync fails it still stands.
  try {
    db::File::syncDirectory(dir);
  } catch (const Error&) {
  }
}

std::vector<Variable> collect(std::string_view mask, bool except) {
  std::vector<Variable> vars;
  for (MemvarInfo& info : context().memvars.list()) {
    Type t = info.value.type();
    if (t != Type::Char && t != Type::Num && t != Type::Date && t != Type::Logical) continue;
    if (!mask.empty() && matchesMask(info.name, mask) == except) continue;
    vars.push_back({std::move(info.name), std::move(info.value)});
  }
  std::sort(vars.begin(), vars.end(), [](const Variable& a, const Variable& b) { return a.name < b.name; });
  return vars;
}

void applyRestored(const std::vector<Variable>& vars, bool additive) {
  Memvars& memvars = context().memvars;
  if (!additive) memvars.clearAll();
  for (const Variable& v : vars) {
    if (additive && memvars.exists(v.name)) memvars.assign(v.name, v.value);
    else memvars.declarePrivate(v.name, v.value);
  }
}

void save(std::string_view name, std::string_view mask, bool except) {
  writeFile(withExtension(name), collect(mask, except));
}

void restore(std::string_view name, bool additive) {
  // Read and check everything first: a damaged file changes no variable.
  std::vector<Variable> vars = readFile(withExtension(name));
  applyRestored(vars, additive);
}

}  // namespace rt::mem
