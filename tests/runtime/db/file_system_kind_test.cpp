// Which file systems take the network path: only the ones known to be local do not.
#include <gtest/gtest.h>

#include "runtime/db/file_system_kind.h"

namespace rt::db {
namespace {

TEST(FileSystemKind, OnlyFileSystemsKnownToBeLocalTakeTheLocalPath) {
  const struct {
    const char* name;
    unsigned long magic;
    bool network;
  } cases[] = {
      {"ext4", 0xEF53UL, false},         {"xfs", 0x58465342UL, false},     {"btrfs", 0x9123683EUL, false},
      {"f2fs", 0xF2F52010UL, false},     {"zfs", 0x2FC12FC1UL, false},     {"tmpfs", 0x01021994UL, false},
      {"overlayfs", 0x794C7630UL, false}, {"NFS", 0x6969UL, true},         {"SMB2/3", 0xFE534D42UL, true},
      {"FUSE", 0x65735546UL, true},      {"CephFS", 0x00C36400UL, true},   {"9p", 0x01021997UL, true},
      {"AFS", 0x5346414FUL, true},       {"unknown", 0x12345678UL, true},
  };
  for (const auto& c : cases) EXPECT_EQ(networkFileSystemMagic(c.magic), c.network) << c.name;
}

}  // namespace
}  // namespace rt::db
