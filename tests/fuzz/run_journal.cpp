// The transfer's run journal: a slot of intents filled up with zero bytes, left by a run that is
// gone, found among the register's files and read under its lock.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "zus/transfer/payroll_run_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::clearScratch();
  fuzz::writeFile("PRZEKAZ_R1_1.JRN", data, size);
  fuzz::tolerated([&] { (void)zus::runJournalsLeft(fuzz::scratchDir()); });
  return 0;
}
