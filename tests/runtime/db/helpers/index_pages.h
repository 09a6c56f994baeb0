// Test helper: how the pages of a compound index file are used, read from its bytes: the tag
// directory's tree, each tag's header and tree, and the free list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/cdx_bag.h"
#include "runtime/db/cdx_page.h"
#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db::testing {

struct IndexPages {
  std::string fault;  // empty when every page is used once at most
  size_t inTrees = 0;
  size_t free = 0;
};

// Every page of a tree must lie inside the file and belong to that tree alone; the free list must
// be a chain of pages inside the file that no tree holds, without a loop.
inline IndexPages indexPages(const std::string& cdxPath) {
  IndexPages out;
  const std::string bytes = readFile(cdxPath);
  auto u8 = [&](uint64_t at) { return uint8_t(bytes[at]); };
  auto le16 = [&](uint64_t at) { return uint32_t(u8(at)) | uint32_t(u8(at + 1)) << 8; };
  auto le32 = [&](uint64_t at) { return le16(at) | le16(at + 2) << 16; };
  auto be32 = [&](uint64_t at) { return uint32_t(u8(at)) << 24 | uint32_t(u8(at + 1)) << 16 | uint32_t(u8(at + 2)) << 8 | u8(at + 3); };
  std::map<uint32_t, std::string> owner;  // page -> what holds it
  auto claim = [&](uint32_t page, const std::string& what) {
    if (!out.fault.empty()) return false;
    if (page % kCdxPageSize != 0 || uint64_t(page) + kCdxPageSize > bytes.size())
      out.fault = what + ": page " + std::to_string(page) + " outside the file";
    else if (auto [it, fresh] = owner.emplace(page, what); !fresh)
      out.fault = "page " + std::to_string(page) + " in " + it->second + " and in " + what;
    return out.fault.empty();
  };
  // A tree from its root, following every child of every interior page.
  auto tree = [&](uint32_t root, uint32_t keyLen, const std::string& what) {
    std::vector<uint32_t> pending{root};
    while (!pending.empty() && out.fault.empty()) {
      const uint32_t page = pending.back();
      pending.pop_back();
      if (!claim(page, what)) return;
      ++out.inTrees;
      if (le16(page) & kNodeLeaf) continue;
      const uint32_t count = le16(page + 2);
      for (uint32_t i = 0; i < count && 12 + (i + 1) * (keyLen + 8) <= kCdxPageSize; ++i)
        pending.push_back(be32(page + 12 + i * (keyLen + 8) + keyLen + 4));
    }
  };
  if (bytes.size() < kCdxHeaderSize) return {"the file is shorter than its header", 0, 0};
  claim(0, "the file header");
  claim(kCdxPageSize, "the file header");
  tree(le32(0), le16(12), "the tag directory");
  std::vector<uint32_t> headers;
  try {
    auto bag = CdxBag::open(cdxPath, File::Access::ReadOnly);
    for (int i = 0; i < bag->tagCount(); ++i) headers.push_back(bag->tag(i).headerOffset());
  } catch (const Error& e) {
    return {std::string("the tag directory: ") + e.what(), out.inTrees, 0};
  }
  for (uint32_t header : headers) {
    const std::string what = "the tag at " + std::to_string(header);
    claim(header, what);
    claim(header + kCdxPageSize, what);
    if (out.fault.empty()) tree(le32(header), le16(header + 12), what);
  }
  for (uint32_t page = le32(4); page != 0 && page != kNoPage && out.fault.empty(); page = le32(page)) {
    if (!claim(page, "the free list")) break;
    ++out.free;
  }
  return out;
}

}  // namespace rt::db::testing
