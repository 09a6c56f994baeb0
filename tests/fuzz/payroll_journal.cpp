// The transfer's per-employee payroll journal: the intents of payroll calls, one or several,
// whole, cut off while written or damaged.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "zus/transfer/payroll_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeFile("PRZEKAZ_2020202031.JRN", data, size);
  fuzz::tolerated([&] { (void)zus::PayrollJournal::readAll(path); });
  return 0;
}
