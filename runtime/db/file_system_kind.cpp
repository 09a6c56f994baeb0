#include "runtime/db/file_system_kind.h"

namespace rt::db {

bool networkFileSystemMagic(unsigned long magic) {
  switch (magic) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0xF2F52010UL:  // f2fs
    case 0x2FC12FC1UL:  // zfs
    case 0x01021994UL:  // tmpfs
    case 0x794C7630UL:  // overlayfs
      return false;
    default:
      return true;
  }
}

}  // namespace rt::db
