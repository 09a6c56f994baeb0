// rt::db::machineBoot: which run of this machine's kernel the process belongs to. A mark left on
// the disk by a process of the same boot was left by one that was killed, whose writes the
// system's cache still holds; one of an earlier boot may have lost whatever was not synced.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace rt::db {

using BootId = std::array<uint8_t, 16>;

// The kernel's boot id (/proc/sys/kernel/random/boot_id), read once; all zero where there is none.
const BootId& machineBoot();
// The boot id the file `path` gives (the kernel's: /proc/sys/kernel/random/boot_id). Where it
// cannot be read, a random one: each process then counts as a boot of its own.
BootId readBootId(const std::string& path);

namespace testing {
// Test seam: the process counts as running in a boot of its own from now on, as after a power cut.
void startNewBoot();
}  // namespace testing

}  // namespace rt::db
