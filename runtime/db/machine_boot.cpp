// The boot id of this machine's kernel, and the tests' stand-in for a machine started again.
#include "runtime/db/machine_boot.h"

#include <fstream>
#include <string>

namespace rt::db {
namespace {

// The first 16 hexadecimal digits of the kernel's boot id (64 random bits, as its text holds them).
BootId readBootId() {
  BootId id{};
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string text;
  size_t n = 0;
  if (in >> text)
    for (char c : text)
      if (c != '-' && n < id.size()) id[n++] = uint8_t(c);
  return id;
}

const BootId& kernelBoot() {
  static const BootId id = readBootId();
  return id;
}

// Boots the tests started since the process began (0: the kernel's own).
uint64_t& testBoots() {
  static uint64_t n = 0;
  return n;
}

}  // namespace

const BootId& machineBoot() {
  static BootId id{};
  static uint64_t made = ~uint64_t(0);
  if (made != testBoots()) {
    made = testBoots();
    id = kernelBoot();
    for (size_t i = 0; i < 8; ++i) id[i] ^= uint8_t(made >> (8 * i));
  }
  return id;
}

namespace testing {
void startNewBoot() { ++testBoots(); }
}  // namespace testing

}  // namespace rt::db
