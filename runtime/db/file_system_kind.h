// Whether a file system is one only this machine writes (a local disk) or one other machines may
// change behind this one's page cache (a network file system).
#pragma once

namespace rt::db {

// True unless `magic` (statfs's f_type) is a file system known to be local: ext2/3/4, xfs, btrfs,
// f2fs, zfs, tmpfs or overlayfs. NFS and SMB, but also CephFS, 9p, AFS, FUSE-based file systems
// and any kind not named here count as network file systems: taking a local disk for a network
// one costs speed, the other way round it costs data.
bool networkFileSystemMagic(unsigned long magic);

}  // namespace rt::db
