// The index file's page cache: what a flush writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/db/cdx_bag.h"
#include "runtime/db/cdx_pager.h"
#include "runtime/db/file.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db {
namespace {

using testing::TempDir;

// A flush writes each run of adjacent dirty pages in one write, chunk by chunk (128 pages), and the
// header page last, wherever the runs fall against the words of dirty bits (pages 63 and 64, 191
// and 192) and the chunks (pages 127 and 128, 255 and 256).
TEST(CdxPager, AFlushWritesEachRunOfDirtyPagesOnceWithTheHeaderPageLast) {
  struct Case {
    std::vector<uint32_t> dirty;                       // pages changed
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // (first page, pages) of each write but the header's
  };
  const std::vector<Case> cases = {
      {{63, 64}, {{63, 2}}},
      {{2, 5, 6, 127, 128}, {{2, 1}, {5, 2}, {127, 1}, {128, 1}}},
      {{0, 1}, {{1, 1}}},
      {{190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200}, {{190, 11}}},
      {{255, 256, 64}, {{64, 1}, {255, 1}, {256, 1}}},
      {{1, 2, 3, 62, 63, 64, 65, 66, 126, 127}, {{1, 3}, {62, 5}, {126, 2}}},
  };
  TempDir dir;
  const std::string path = dir.file("p.cdx");
  CdxBag::create(path)->close();
  CdxPager pager(File::open(path));
  pager.allocateAtEnd(300);
  pager.flush();
  for (const Case& c : cases) {
    std::vector<std::pair<uint64_t, size_t>> writes;
    File::setWriteFault([&](const std::string& p, uint64_t off, size_t len) {
      if (p == path) writes.emplace_back(off, len);
      return 0;
    });
    for (uint32_t page : c.dirty) pager.write(page * kCdxPageSize)[100] ^= 1;
    pager.flush();
    File::setWriteFault({});
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (size_t i = 0; i < writes.size(); ++i) {
      if (writes[i].first == 0) {
        EXPECT_EQ(i, writes.size() - 1) << "the header page goes last";
        continue;
      }
      runs.emplace_back(uint32_t(writes[i].first / kCdxPageSize), uint32_t(writes[i].second / kCdxPageSize));
    }
    EXPECT_EQ(runs, c.runs) << "dirty pages from " << c.dirty.front();
  }
}

}  // namespace
}  // namespace rt::db
