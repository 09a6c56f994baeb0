#include "runtime/db/machine_boot.h"

#include <fstream>
#include <string>

namespace rt::db {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

BootId readBootId() {
  BootId id{};
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string text;
  if (!(in >> text)) return id;
  size_t n = 0;
  int high = -1;
  for (char c : text) {
    const int d = hexDigit(c);
    if (d < 0) continue;  // the dashes of the UUID
    if (high < 0) {
      high = d;
      continue;
    }
    if (n == id.size()) break;
    id[n++] = uint8_t(high << 4 | d);
    high = -1;
  }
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
