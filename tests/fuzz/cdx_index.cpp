// The index reader: a CDX file's header, tag directory, tag headers and the pages of each tag's
// tree, walked by cursors both ways, sought and counted, then changed (a key put in and taken out
// again) as a write on a damaged tree would find it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/db/cdx_bag.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using rt::db::CdxBag;
using rt::db::File;

// At most this many entries each way, so that a loop in the siblings' links ends.
constexpr int kSteps = 200;

void walk(rt::db::CdxTag& tag) {
  auto c = tag.cursor();
  std::string firstKey;
  int steps = 0;
  for (bool ok = c->first(); ok && steps < kSteps; ok = c->next(), ++steps)
    if (firstKey.empty()) firstKey = std::string(c->key());
  steps = 0;
  for (bool ok = c->last(); ok && steps < kSteps; ok = c->prev(), ++steps) (void)c->recno();
  const int keyLen = std::max(tag.info().keyLen, 1);
  for (const std::string& k : {firstKey, std::string(size_t(keyLen), 'M'), std::string(1, '\0')}) {
    fuzz::tolerated([&] { (void)c->seek(k); });
    fuzz::tolerated([&] { (void)c->seekLast(k); });
    fuzz::tolerated([&] { (void)c->seekEntry(k, 1); });
  }
  fuzz::tolerated([&] { (void)tag.countRange("", ""); });
  fuzz::tolerated([&] { (void)tag.verify(); });
}

void change(rt::db::CdxTag& tag) {
  const std::string key(size_t(std::clamp(tag.info().keyLen, 1, 240)), 'K');
  fuzz::tolerated([&] {
    tag.insert(key, 7);
    (void)tag.remove(key, 7);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::clearScratch();
  const std::string path = fuzz::writeFile("t.cdx", data, size);
  fuzz::tolerated([&] {
    auto bag = CdxBag::open(path, File::Access::ReadOnly);
    for (int i = 0; i < bag->tagCount(); ++i) fuzz::tolerated([&] { walk(bag->tag(i)); });
  });
  fuzz::tolerated([&] {
    auto bag = CdxBag::open(path, File::Access::ReadWrite);
    for (int i = 0; i < bag->tagCount(); ++i) change(bag->tag(i));
    bag->close();
  });
  return 0;
}
