// The memo reader: the header and blocks of an FPT file (what we write) and of dBASE III and IV
// DBT files (read), each block of the file's first ones read, as a record pointing there would;
// an FPT's memos are also copied to a new file, as PACK copies them. The input's first byte
// chooses the kind, the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/db/memo_file.h"
#include "tests/fuzz/fuzz_support.h"

using rt::db::MemoFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::clearScratch();
  const MemoFile::Kind kind = data[0] % 3 == 0 ? MemoFile::Kind::Fpt
                              : data[0] % 3 == 1 ? MemoFile::Kind::Dbt3
                                                 : MemoFile::Kind::Dbt4;
  const std::string path = fuzz::writeFile(kind == MemoFile::Kind::Fpt ? "m.fpt" : "m.dbt", data + 1, size - 1);
  fuzz::tolerated([&] {
    MemoFile memo = MemoFile::open(path, kind, rt::db::File::Access::ReadOnly);
    const uint32_t blocks = uint32_t(std::min<uint64_t>((size - 1) / std::max<uint32_t>(memo.blockSize(), 1) + 2, 64));
    for (uint32_t b = 0; b < blocks; ++b) {
      fuzz::tolerated([&] { (void)memo.pastTheEnd(b); });
      fuzz::tolerated([&] { (void)memo.read(b); });
    }
    if (kind != MemoFile::Kind::Fpt) return;
    MemoFile copy = MemoFile::create(fuzz::scratchDir() + "/copy.fpt");
    for (uint32_t b = 0; b < std::min<uint32_t>(blocks, 16); ++b) fuzz::tolerated([&] { (void)copy.copyFrom(memo, b); });
  });
  return 0;
}
