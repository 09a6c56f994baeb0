// The boot id of this machine's kernel, and the tests' stand-in for a machine started again.
#include "runtime/db/machine_boot.h"

#include <fstream>
#include <random>
#include <string>

namespace rt::db {

// The first 16 hexadecimal digits of the kernel's boot id (64 random bits, as its text holds them).
BootId readBootId(const std::string& path) {
  BootId id{};
  std::ifstream in(path);
  std::string text;
  size_t n = 0;
  if (in >> text)
    for (char c : text)
      if (c != '-' && n < id.size()) id[n++] = uint8_t(c);
  if (n == id.size()) return id;
  // Without it a kill cannot be told from a power cut: each process counts as a boot of its own,
  // so that every standing witness found is taken for one a power cut may have left.
  std::random_device random;
  for (auto& b : id) b = uint8_t(random());
  return id;
}

namespace {

const BootId& kernelBoot() {
  static const BootId id = readBootId("/proc/sys/kernel/random/boot_id");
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
