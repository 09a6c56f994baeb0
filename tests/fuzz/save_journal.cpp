// The register's save journal: the intent of one save or deletion, read back at the next opening
// of the employee.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "zus/register/save_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeFile("ZAPIS_2020202031.JRN", data, size);
  fuzz::tolerated([&] { (void)zus::SaveJournal::read(path); });
  return 0;
}
