// File functions: FILE, FOPEN, FCREATE, FREAD, FREADSTR, FWRITE, FSEEK, FCLOSE, FERROR, FERASE,
// FRENAME, DIRECTORY, CURDIR, DIRCHANGE, MAKEDIR, DIRREMOVE, DISKSPACE, MEMOREAD, MEMOWRIT.
#include "runtime/core/std_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <set>

#include "runtime/core/file_names.h"
#include "runtime/core/std_args.h"
#include "runtime/core/std_dates.h"
#include "runtime/core/std_register.h"

namespace rt {
namespace {

using namespace stdargs;

// Holds the one error code shared by every file function here and read by FERROR(). Each handle,
// open, read, write, seek, erase and rename call sets it, so it reflects only the latest such
// call. The directory functions are the exception: they return their code and leave it as it was.
int& errorCode() {
  static int code = 0;
  return code;
}
void setError(int code) { errorCode() = code; }
// Must run straight after the failing system call, before any other call can overwrite errno.
void setErrno() { errorCode() = dosErrorCode(errno); }

// Holds the descriptors opened through FOPEN and FCREATE. The handle functions refuse any number
// not in this set, including descriptors opened elsewhere in the process.
std::set<int>& openHandles() {
  static std::set<int> handles;
  return handles;
}

// FERROR() after a seek to a place before the start of the file.
constexpr int kSeekError = 25;
// FERROR() after a call naming no file (the system's "path not found").
constexpr int kPathNotFound = 3;

// Sets FERROR() to 6, the code dosErrorCode gives EBADF, when the number was not handed out by
// openMapped.
bool knownHandle(int64_t h) {
  if (openHandles().count(int(h))) return true;
  setError(6);
  return false;
}

// Retries an open interrupted by a signal. O_CLOEXEC keeps the descriptor out of child processes,
// and the 0666 mode only matters with O_CREAT. On failure it returns -1 with FERROR() set; on
// success it records the descriptor and clears FERROR().
int openMapped(const std::string& name, int flags, PathUse use) {
  std::string path = mapPath(name, use);
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    setErrno();
    return -1;
  }
  openHandles().insert(fd);
  setError(0);
  return fd;
}

// Loops until n bytes arrive or the file ends. With 40 bytes left and n = 100, the first read
// gives 40, the next gives 0, and 40 is returned. An error after some bytes returns the count so
// far; -1 comes only when nothing was read.
ssize_t readFully(int fd, char* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, buf + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return done > 0 ? ssize_t(done) : -1;
    if (r == 0) break;
    done += size_t(r);
  }
  return ssize_t(done);
}

// Stops at an error or a zero-byte write. `written` reports the bytes that did go out, so FWRITE
// can return a partial count. The result is true only when all n bytes were written.
bool writeFully(int fd, const char* buf, size_t n, size_t* written = nullptr) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, buf + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += size_t(w);
  }
  if (written) *written = done;
  return done == n;
}

// Only '/' counts as a separator; a path without one is returned whole.
std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Local time as "HH:MM:SS"; 9:05:03 gives "09:05:03".
std::string timeText(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

// tm_year counts from 1900 and tm_mon from 0, hence the adjustments before makeDate.
int32_t dayOf(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// One DIRECTORY row: {name, size, date, time, attributes}.
Value directoryEntry(const std::string& path, const struct stat& st) {
  // Attributes are R when the owner cannot write, H for a name starting with a dot, then D or A; a
  // read-only dot file gives "RHA". Directories report size 0.
  std::string name = baseName(path);
  std::string attr;
  if (!(st.st_mode & S_IWUSR)) attr += 'R';
  if (!name.empty() && name[0] == '.') attr += 'H';
  attr += S_ISDIR(st.st_mode) ? 'D' : 'A';
  Value row = Value::newArray(5);
  Array& r = row.arr();
  r[0] = Value::text(name);
  r[1] = integer(S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size));
  r[2] = Value::date(dayOf(st.st_mtime));
  r[3] = Value::text(timeText(st.st_mtime));
  r[4] = Value::text(attr);
  return row;
}

Value directory(const Args& a) {
  std::string pattern = a[0].isChar() ? a[0].str() : std::string();
  std::string attrs = a[1].isChar() ? a[1].str() : std::string();
  bool withDirs = attrs.find_first_of("Dd") != std::string::npos;
  bool withHidden = attrs.find_first_of("HhSs") != std::string::npos;
  if (pattern.empty()) pattern = "*";
  char last = pattern.back();
  if (last == '\\' || last == '/' || last == ':') pattern += '*';
  std::vector<std::string> paths;
  if (hasWildcards(pattern)) {
    paths = findFiles(pattern, withDirs);
  } else {
    std::string p = mapPath(pattern);
    struct stat st;
    if (::stat(p.c_str(), &st) == 0 && (withDirs || !S_ISDIR(st.st_mode))) paths.push_back(p);
  }
  Value result = Value::newArray();
  for (const std::string& p : paths) {
    struct stat st;
    // A file that vanished between listing and this stat is left out rather than failing the call.
    if (::stat(p.c_str(), &st) != 0) continue;
    if (!withHidden && baseName(p)[0] == '.') continue;
    result.arr().push_back(directoryEntry(p, st));
  }
  return result;
}

// Directories do not count, so FILE() on a directory name is false.
bool isFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string currentDirectory() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return {};
  std::string cwd = buf;
  // Without the drive's root and the leading separator, in the Windows spelling.
  std::string root = driveRoot('C');
  if (root.size() > 1 && root.back() == '/') root.pop_back();
  // Strips the drive root only at a separator boundary. With a root of "/srv/c", "/srv/c/app/data"
  // becomes "app\data", but "/srv/cx" is kept. A root of "/" is left to the slash stripping below.
  if (root != "/" && cwd.compare(0, root.size(), root) == 0 && (cwd.size() == root.size() || cwd[root.size()] == '/'))
    cwd = cwd.substr(root.size());
  while (!cwd.empty() && cwd[0] == '/') cwd.erase(cwd.begin());
  for (char& c : cwd)
    if (c == '/') c = '\\';
  return cwd;
}

}  // namespace

int lastFileError() { return errorCode(); }

// Maps errno to the codes scripts test through FERROR(), so ENOENT gives 2 and EEXIST gives 80. An
// errno without a case is passed through unchanged.
int dosErrorCode(int e) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EROFS: case EISDIR: return 5;
    case EBADF: return 6;
    case EEXIST: case ENOTEMPTY: return 80;
    case ENOSPC: case EIO: return 29;
    case EBUSY: case EAGAIN: return 32;
    default: return e;
  }
}

// Reads in 64 KiB chunks to the end, outside the handle set. It drops one trailing CHR(26), the
// byte MEMOWRIT appends. On failure it returns nullopt with FERROR() set.
std::optional<std::string> readWholeFile(std::string_view name) {
  std::string path = mapPath(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    setErrno();
    return std::nullopt;
  }
  std::string data;
  char buf[65536];
  while (true) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      setErrno();
      ::close(fd);
      return std::nullopt;
    }
    if (r == 0) break;
    data.append(buf, size_t(r));
  }
  ::close(fd);
  if (!data.empty() && data.back() == '\x1A') data.pop_back();
  setError(0);
  return data;
}

// Writes the data under a temporary name in the same directory, syncs and closes it, then renames
// it over the target. The target is therefore replaced whole or left as it was. On any failure the
// temporary file is removed.
bool writeWholeFile(std::string_view name, std::string_view data) {
  std::string path = mapPath(name, PathUse::Create);
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    setErrno();
    return false;
  }
  bool ok = writeFully(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  if (!ok) setErrno();
  // A close error counts only when nothing failed before it, so FERROR() keeps the first error.
  if (::close(fd) != 0 && ok) {
    setErrno();
    ok = false;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    setErrno();
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  setError(0);
  return true;
}

namespace detail {

void registerFileFunctions(Functions& f) {
  // A wildcard name is true if findFiles finds any match. A plain name must exist and not be a
  // directory.
  f.add("FILE", [](Args& a) {
    if (!a[0].isChar() || a[0].str().empty()) return Value::logical(false);
    const std::string& name = a[0].str();
    if (hasWildcards(name)) return Value::logical(!findFiles(name).empty());
    return Value::logical(isFile(mapPath(name)));
  });
  // The low two bits of the mode pick the access: 0 read, 1 write, 2 read-write, and 3 falls back
  // to read. Higher bits are ignored, so mode 66 gives 66 & 3 = 2, read-write.
  f.add("FOPEN", [](Args& a) {
    const std::string& name = needStr(a, 0, "FOPEN");
    int64_t mode = optInt(a, 1, 0, "FOPEN");
    int access = int(mode & 3);
    int flags = access == 1 ? O_WRONLY : access == 2 ? O_RDWR : O_RDONLY;
    return integer(openMapped(name, flags, PathUse::Open));
  });
  f.add("FCREATE", [](Args& a) {
    const std::string& name = needStr(a, 0, "FCREATE");
    // Opens read-write and truncates an existing file to zero length; the second argument is not
    // read.
    return integer(openMapped(name, O_RDWR | O_CREAT | O_TRUNC, PathUse::Create));
  });
  // The handle functions given a handle, count or offset that is no number do nothing: 0, an
  // empty text or false, with FERROR() 0.
  f.add("FCLOSE", [](Args& a) {
    if (!a[0].isNum()) {
      setError(0);
      return Value::logical(false);
    }
    int64_t h = truncToInt(a[0].num());
    if (!knownHandle(h)) return Value::logical(false);
    // The handle leaves the set before close, so even a failing close makes it unusable.
    openHandles().erase(int(h));
    if (::close(int(h)) != 0) {
      setErrno();
      return Value::logical(false);
    }
    setError(0);
    return Value::logical(true);
  });
  f.add("FREAD", [](Args& a) {
    // The buffer is a text passed by reference, and the count at most one more than its length.
    if (!a[0].isNum() || !a[1].isChar() || !a.byRef(1) || !a[2].isNum() ||
        truncToInt(a[2].num()) > int64_t(a[1].str().size()) + 1) {
      setError(0);
      return integer(0);
    }
    int64_t h = truncToInt(a[0].num());
    // The earlier check allows at most the buffer length plus one; this clamp bounds the
    // allocation as well.
    int64_t n = std::min(truncToInt(a[2].num()), kMaxTextLength);
    if (!knownHandle(h) || n <= 0) return integer(0);
    std::string buf(size_t(n), '\0');
    ssize_t r = readFully(int(h), buf.data(), buf.size());
    if (r < 0) {
      setErrno();
      return integer(0);
    }
    setError(0);
    // The bytes read replace the start of the caller's buffer; the rest of it is kept, and it
    // keeps its length.
    std::string target = a[1].str();
    // With a buffer of "abcdef" and 3 bytes "XYZ" read, the buffer becomes "XYZdef" and 3 is
    // returned. With a count of 7 and 7 bytes read, only 6 are stored but 7 is returned.
    size_t kept = std::min(target.size(), size_t(r));
    target.replace(0, kept, buf, 0, kept);
    // Writes the new text back into the caller's variable passed by reference.
    a.assign(1, Value::text(std::move(target)));
    return integer(r);
  });
  f.add("FREADSTR", [](Args& a) {
    if (!a[0].isNum() || !a[1].isNum()) {
      setError(0);
      return Value::text("");
    }
    int64_t h = truncToInt(a[0].num());
    int64_t n = std::min(truncToInt(a[1].num()), kMaxTextLength);
    if (!knownHandle(h) || n <= 0) return Value::text("");
    std::string buf(size_t(n), '\0');
    ssize_t r = readFully(int(h), buf.data(), buf.size());
    if (r < 0) {
      setErrno();
      return Value::text("");
    }
    setError(0);
    buf.resize(size_t(r));
    // The text ends at the first zero byte, but the file position has advanced past every byte
    // read.
    size_t zero = buf.find('\0');
    if (zero != std::string::npos) buf.resize(zero);
    return Value::text(std::move(buf));
  });
  f.add("FWRITE", [](Args& a) {
    if (!a[0].isNum() || !a[1].isChar()) {
      setError(0);
      return integer(0);
    }
    int64_t h = truncToInt(a[0].num());
    const std::string& s = a[1].str();
    // The count is clamped to the text: "hello" with 10 writes 5 bytes, and -3 writes nothing,
    // which still counts as success.
    size_t n = !a[2].isNum() ? s.size() : size_t(std::clamp<int64_t>(truncToInt(a[2].num()), 0, int64_t(s.size())));
    if (!knownHandle(h)) return integer(0);
    size_t written = 0;
    if (writeFully(int(h), s.data(), n, &written)) setError(0);
    else setErrno();
    return integer(int64_t(written));
  });
  f.add("FSEEK", [](Args& a) {
    if (!a[0].isNum() || !a[1].isNum()) {
      setError(0);
      return integer(0);
    }
    int64_t h = truncToInt(a[0].num());
    int64_t offset = truncToInt(a[1].num());
    int64_t origin = intArgOr(a, 2, 0);
    if (!knownHandle(h)) return integer(0);
    // Origin 1 is the current position and 2 the end; any other value means the start.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(int(h), off_t(offset), whence);
    if (pos < 0) {
      // A place before the start is the seek error; the position stays where it was.
      if (errno == EINVAL) setError(kSeekError);
      else setErrno();
      // Seeking 10 bytes before the start fails with EINVAL, sets FERROR() to 25, and returns the
      // unchanged current position.
      pos = ::lseek(int(h), 0, SEEK_CUR);
      return integer(pos < 0 ? 0 : int64_t(pos));
    }
    setError(0);
    return integer(int64_t(pos));
  });
  f.add("FERROR", [](Args&) { return integer(lastFileError()); });
  f.add("FERASE", [](Args& a) {
    // A name that is not text is no file, as the platform has it: an update script may pass one.
    if (!a[0].isChar()) {
      setError(kPathNotFound);
      return integer(-1);
    }
    std::string path = mapPath(a[0].str());
    if (::unlink(path.c_str()) != 0) {
      setErrno();
      return integer(-1);
    }
    setError(0);
    return integer(0);
  });
  f.add("FRENAME", [](Args& a) {
    std::string from = mapPath(needStr(a, 0, "FRENAME"));
    std::string to = mapPath(needStr(a, 1, "FRENAME"), PathUse::Create);
    // A file of the new name is not replaced, as on the system the names come from.
    struct stat st;
    // lstat lets even a dangling link of the new name block the rename. Renaming a name onto
    // itself skips the check, because the mapped paths are compared.
    if (::lstat(to.c_str(), &st) == 0 && to != from) {
      setError(5);
      return integer(-1);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
      setErrno();
      return integer(-1);
    }
    setError(0);
    return integer(0);
  });
  f.add("DIRECTORY", [](Args& a) { return directory(a); });
  f.add("CURDIR", [](Args&) { return Value::text(currentDirectory()); });
  f.add("DIRCHANGE", [](Args& a) {
    std::string path = mapPath(needStr(a, 0, "DIRCHANGE"));
    // These directory functions return the mapped code directly and leave FERROR() unchanged.
    if (::chdir(path.c_str()) != 0) return integer(dosErrorCode(errno));
    return integer(0);
  });
  f.add("MAKEDIR", [](Args& a) {
    std::string path = mapPath(needStr(a, 0, "MAKEDIR"), PathUse::Create);
    if (::mkdir(path.c_str(), 0777) != 0) return integer(dosErrorCode(errno));
    return integer(0);
  });
  f.add("DIRREMOVE", [](Args& a) {
    std::string path = mapPath(needStr(a, 0, "DIRREMOVE"));
    if (::rmdir(path.c_str()) != 0) return integer(dosErrorCode(errno));
    return integer(0);
  });
  f.add("DISKSPACE", [](Args& a) {
    int64_t drive = a[0].isNum() ? needInt(a, 0, "DISKSPACE") : 0;
    // Drives 1 to 26 stand for A to Z through driveRoot; 0, no number, or any other value means
    // the current directory.
    std::string path = drive >= 1 && drive <= 26 ? driveRoot(char('A' + drive - 1)) : std::string(".");
    struct statvfs vs;
    if (::statvfs(path.c_str(), &vs) != 0) return integer(0);
    // Bytes free for unprivileged use, as available blocks times fragment size; a failing statvfs
    // gives 0.
    return Value::number(double(vs.f_bavail) * double(vs.f_frsize), 0);
  });
  f.add("MEMOREAD", [](Args& a) {
    if (!a[0].isChar()) return Value::text("");
    auto data = readWholeFile(a[0].str());
    // A file that cannot be read gives an empty text, with its error left in FERROR().
    return Value::text(data ? std::move(*data) : std::string());
  });
  // The text is written with the end-of-file byte after it, which MEMOREAD drops: a text that
  // ends in CHR(26) itself reads back as written.
  f.add("MEMOWRIT", [](Args& a) {
    if (!a[0].isChar() || !a[1].isChar()) return Value::logical(false);
    return Value::logical(writeWholeFile(a[0].str(), a[1].str() + '\x1A'));
  });
}

}  // namespace detail
}  // namespace rt
