// The memory-file reader: the variables of a file RESTORE reads, the settings files among them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/memfile/memfile_format.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::tolerated([&] {
    (void)rt::mem::decode(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.mem");
  });
  return 0;
}
