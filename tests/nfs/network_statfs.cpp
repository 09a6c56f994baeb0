// Preloaded into a program (LD_PRELOAD) so that it takes the emulated NFS mounts (FUSE) for what
// they stand for: statfs and fstatfs report a FUSE file system as NFS.
#include <dlfcn.h>
#include <sys/vfs.h>

namespace {

constexpr long kFuseMagic = 0x65735546;
constexpr long kNfsMagic = 0x6969;

template <typename Real>
Real next(const char* name) {
  return reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
}

template <typename Stat>
int reported(int r, Stat* buf) {
  if (r == 0 && buf->f_type == kFuseMagic) buf->f_type = kNfsMagic;
  return r;
}

using ByFd = int (*)(int, struct statfs*);
using ByPath = int (*)(const char*, struct statfs*);
using ByFd64 = int (*)(int, struct statfs64*);
using ByPath64 = int (*)(const char*, struct statfs64*);

}  // namespace

extern "C" {
int fstatfs(int fd, struct statfs* buf) noexcept {
  static ByFd real = next<ByFd>("fstatfs");
  return reported(real(fd, buf), buf);
}
int fstatfs64(int fd, struct statfs64* buf) noexcept {
  static ByFd64 real = next<ByFd64>("fstatfs64");
  return reported(real(fd, buf), buf);
}
int statfs(const char* path, struct statfs* buf) noexcept {
  static ByPath real = next<ByPath>("statfs");
  return reported(real(path, buf), buf);
}
int statfs64(const char* path, struct statfs64* buf) noexcept {
  static ByPath64 real = next<ByPath64>("statfs64");
  return reported(real(path, buf), buf);
}
}
