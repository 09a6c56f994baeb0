// The PACK journal: the renames of a PACK killed half-way, finished at the table's next opening.
// Beside the journal lie the table and its memo file and the new files of the PACK the seeds
// name, made anew for each input, so that a journal naming them is carried out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/db/dbf_table.h"
#include "runtime/db/swap_journal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A whole table with a memo field and its memo file, as bytes, made once.
struct Pair {
  std::string dbf, fpt;
};

std::string bytesOf(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

const Pair& pair() {
  static const Pair p = [] {
    fuzz::clearScratch();
    const std::string path = fuzz::scratchDir() + "/t.dbf";
    rt::db::DbfTable::create(path, {{"NAZW", 'C', 10, 0}, {"UW", 'M', 10, 0}});
    Pair made{bytesOf(path), bytesOf(fuzz::scratchDir() + "/t.fpt")};
    fuzz::clearScratch();
    return made;
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Pair& p = pair();
  fuzz::clearScratch();
  const std::string table = fuzz::writeFile("t.dbf", p.dbf);
  fuzz::writeFile("t.fpt", p.fpt);
  // The new files under the temporary names of a process that is gone (pid 1 is never ours).
  fuzz::writeFile("t.dbf.1.tmp", p.dbf);
  fuzz::writeFile("t.fpt.1.tmp", p.fpt);
  fuzz::writeFile("t.swap", data, size);
  fuzz::tolerated([&] { (void)rt::db::SwapJournal::finishInterrupted(table); });
  return 0;
}
