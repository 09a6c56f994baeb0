// The table reader: a DBF file's header, field descriptors and records, opened alone (no memo
// file, no index beside it), read in exclusive use (through the mapping) and in shared use (record
// by record), every field of the first records decoded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/db/dbf_table.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void readAll(const std::string& path, bool shared) {
  fuzz::tolerated([&] {
    auto t = rt::db::DbfTable::open(path, {.shared = shared, .readOnly = true});
    const uint32_t last = std::min<uint32_t>(t->recCount(), 300);
    for (uint32_t n = 1; n <= last + 1; ++n) {
      t->goTo(n);
      (void)t->deleted();
      for (size_t f = 0; f < t->fieldCount(); ++f) fuzz::tolerated([&] { (void)t->get(f); });
    }
    t->close();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::clearScratch();
  const std::string path = fuzz::writeFile("t.dbf", data, size);
  readAll(path, false);
  readAll(path, true);
  return 0;
}
