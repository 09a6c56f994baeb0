// Compound index files: tag directory, tag creation and removal, reindexing. See cdx_bag.h.
#include "runtime/db/cdx_bag.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

#include "runtime/core/error.h"
#include "runtime/db/cdx_cursor.h"
#include "runtime/db/cdx_keys.h"
#include "runtime/db/failed_sync_mark.h"
#include "runtime/db/lock_scheme.h"

namespace rt::db {

namespace {

TagInfo directoryInfo() {
  TagInfo info;
  info.type = KeyType::Char;
  info.keyLen = kTagNameLen;
  return info;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(uint8_t(c)));
  return out;
}

std::string trimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

std::function<void(const std::string&)>& directorySeam() {
  static std::function<void(const std::string&)> seam;
  return seam;
}

}  // namespace

std::string tagDirectoryKey(std::string_view name) {
  std::string key = upper(name.substr(0, std::min<size_t>(name.size(), kTagNameLen)));
  key.resize(kTagNameLen, ' ');
  return key;
}

CdxBag::CdxBag(File file, TypeResolver resolver)
    : pager_(std::make_unique<CdxPager>(std::move(file))), resolver_(std::move(resolver)) {}

CdxBag::~CdxBag() {
  try {
    if (pager_) close();
  } catch (...) {
    // A destructor never throws; close() reports the failure.
  }
}

void CdxBag::close() {
  if (shared_) dropUnpublished();
  else if (!pager_->readOnly()) pager_->flush();
}

void CdxBag::dropUnpublished() noexcept {
  if (!pager_->dirty()) return;
  // A tag the dropped change added or removed is still listed (or no longer): the next refresh
  // reads the list from the file.
  tagsInDoubt_ = true;
  try {
    pager_->discardChanges();
  } catch (...) {
    // The pages are forgotten before the file is looked at again; the lock must be given back
    // whatever that look says.
  }
}

void CdxBag::setDirectorySeam(std::function<void(const std::string& path)> seam) { directorySeam() = std::move(seam); }

std::unique_ptr<CdxBag> CdxBag::open(const std::string& path, File::Access access, TypeResolver resolver,
                                     bool shared) {
  std::unique_ptr<CdxBag> bag(new CdxBag(File::open(path, access), std::move(resolver)));
  if (directorySeam()) directorySeam()(path);
  bag->setShared(shared);
  // Another process may be making or removing a tag: its directory and new tag headers are whole
  // only under the file's lock, and the size read before it may be older than they are.
  struct ReadLock {
    CdxBag* bag = nullptr;
    ~ReadLock() {
      if (bag) bag->unlockFile();
    }
  } held;
  if (shared) {
    if (!bag->lockFile(false))
      throw Error(ErrorKind::Lock, "Lock failure: the index is being changed elsewhere", "open", path, 0, true);
    held.bag = bag.get();
    bag->pager_->refresh();
  }
  if (bag->pager_->size() < kCdxHeaderSize + kCdxPageSize)
    throwCorruptIndex(bag->pager_->where(0), "index file is too short");
  std::array<uint8_t, kCdxHeaderSize> bytes;
  bag->pager_->readHeader(0, bytes);
  CdxHeader header = CdxHeader::decode(bytes, bag->pager_->where(0));
  if (header.keyLen != kTagNameLen) throwCorruptIndex(bag->pager_->where(12), "tag directory key length is not 10");
  bag->directory_ = std::make_unique<CdxTag>(*bag->pager_, 0, directoryInfo());
  bag->loadTags();
  return bag;
}

std::unique_ptr<CdxBag> CdxBag::create(const std::string& path, bool structural,
                                       TypeResolver resolver) {
  std::unique_ptr<CdxBag> bag(new CdxBag(File::create(path), std::move(resolver)));
  bag->initEmpty(structural);
  bag->pager_->flush();
  bag->madeHere_ = true;
  return bag;
}

void CdxBag::initEmpty(bool structural) {
  const uint32_t headerOffset = pager_->allocateAtEnd(2);
  KeyBatch none(kTagNameLen, ' ');
  const uint32_t root = buildTree(*pager_, none);
  CdxHeader header;
  header.root = root;
  header.keyLen = kTagNameLen;
  header.options = uint8_t(kTagCompact | kTagCompound | (structural ? kTagStructural : 0));
  header.changeCounter = pager_->changeCounter();
  std::array<uint8_t, kCdxHeaderSize> bytes;
  header.encode(bytes);
  pager_->writeHeader(headerOffset, bytes);
  if (directory_) directory_->rebind(0);
  else directory_ = std::make_unique<CdxTag>(*pager_, 0, directoryInfo());
}

void CdxBag::loadTags() {
  std::vector<std::unique_ptr<CdxTag>> loaded;
  bool changed = false;
  CdxCursor cursor(*directory_);
  for (bool ok = cursor.first(); ok; ok = cursor.next()) {
    const std::string name = trimRight(cursor.key());
    const uint32_t offset = cursor.recno();
    if (offset < kCdxHeaderSize || offset % kCdxPageSize != 0 ||
        uint64_t(offset) + kCdxHeaderSize > pager_->size())
      throwCorruptIndex(pager_->where(offset), "tag " + name + " header offset is invalid");
    std::array<uint8_t, kCdxHeaderSize> bytes;
    pager_->readHeader(offset, bytes);
    TagHeader header = TagHeader::decode(bytes, pager_->where(offset));
    TagInfo info;
    info.name = name;
    info.keyExpr = header.keyExpr;
    info.forExpr = header.forExpr;
    info.keyLen = header.keyLen;
    info.unique = header.unique();
    info.descending = header.descending;
    // A tag kept where it was, as it was, stays the same object; one dropped and made again in the
    // pages it had may have another key.
    auto same = std::find_if(tags_.begin(), tags_.end(), [&](const auto& t) {
      if (!t || t->headerOffset() != offset) return false;
      const TagInfo& was = t->info();
      return was.name == name && was.keyExpr == info.keyExpr && was.forExpr == info.forExpr &&
             was.keyLen == info.keyLen && was.unique == info.unique && was.descending == info.descending;
    });
    if (same != tags_.end()) {
      loaded.push_back(std::move(*same));
      continue;
    }
    info.type = resolver_ ? resolver_(info) : KeyType::Char;
    loaded.push_back(std::make_unique<CdxTag>(*pager_, offset, std::move(info)));
    changed = true;
  }
  for (auto& old : tags_)
    if (old) {
      retired_.push_back(std::move(old));
      changed = true;
    }
  if (changed) ++tagListVersion_;
  std::sort(loaded.begin(), loaded.end(),
            [](const auto& a, const auto& b) { return a->headerOffset() < b->headerOffset(); });
  tags_ = std::move(loaded);
}

CdxTag* CdxBag::find(std::string_view name) {
  const std::string wanted = trimRight(upper(name));
  for (auto& tag : tags_)
    if (tag->info().name == wanted) return tag.get();
  return nullptr;
}

std::vector<TagInfo> CdxBag::tagInfos() const {
  std::vector<TagInfo> infos;
  for (const auto& tag : tags_) infos.push_back(tag->info());
  return infos;
}

void CdxBag::writeTagHeader(const TagInfo& info, uint32_t root, uint32_t offset) {
  TagHeader header;
  header.root = root;
  header.keyLen = uint16_t(info.keyLen);
  header.options = uint8_t(kTagCompact | kTagCompound | (info.unique ? kTagUnique : 0) |
                           (info.forExpr.empty() ? 0 : kTagFor));
  header.descending = info.descending;
  header.keyExpr = info.keyExpr;
  header.forExpr = info.forExpr;
  std::array<uint8_t, kCdxHeaderSize> bytes;
  header.encode(bytes);
  pager_->writeHeader(offset, bytes);
}

CdxTag& CdxBag::addTag(TagInfo info, KeyBatch& entries) {
  info.name = trimRight(upper(info.name));
  const std::string why =
      info.name.empty() || info.name.size() > size_t(kTagNameLen) ? "tag name must have 1 to 10 characters"
      : info.keyLen < 1 || info.keyLen > kCdxMaxKeyLen            ? "key length must be 1 to 240"
      : info.keyLen != entries.keyLen()                           ? "key length differs from the entries"
      : entries.fill() != keyFillByte(info.type)                  ? "key fill differs from the key type"
      : info.keyExpr.size() + info.forExpr.size() + 2 > 512       ? "key and FOR expressions are too long"
                                                                  : "";
  if (!why.empty()) throw Error(ErrorKind::Argument, "Argument error: " + why, "INDEX ON", path());
  removeTag(info.name);
  entries.sort(info.unique);
  uint32_t offset = 0;
  if (shared_) {
    // No flag tells the next opener of a tag change killed half-way, so every write of it must
    // leave a valid file: the free list taken out empty before its pages are built over, the new
    // tree and its header written (with the pages left over given back) before the directory
    // lists them. A kill loses pages as space at worst.
    takeFreeList(pagesInTrees());
    offset = pager_->allocateRun(2);
    writeTagHeader(info, buildTree(*pager_, entries), offset);
    pager_->releaseUnused();
    pager_->flush();
  } else {
    const uint32_t root = buildTree(*pager_, entries);
    offset = pager_->allocateAtEnd(2);
    writeTagHeader(info, root, offset);
  }
  directory_->insert(tagDirectoryKey(info.name), offset);
  tags_.push_back(std::make_unique<CdxTag>(*pager_, offset, std::move(info)));
  ++tagListVersion_;
  return *tags_.back();
}

bool CdxBag::removeTag(std::string_view name) {
  CdxTag* tag = find(name);
  if (!tag) return false;
  std::vector<uint32_t> pages;
  tag->collectPages(pages);
  directory_->remove(tagDirectoryKey(tag->info().name), tag->headerOffset());
  // Shared use: the directory goes out without the tag before its pages are overwritten as free
  // ones, so that a kill never leaves a listed tag in pages of the free list (at worst they are lost).
  if (shared_) pager_->flush();
  for (uint32_t page : pages) pager_->release(page);
  pager_->release(tag->headerOffset());
  pager_->release(tag->headerOffset() + kCdxPageSize);
  auto it = std::find_if(tags_.begin(), tags_.end(), [&](const auto& t) { return t.get() == tag; });
  tag->rebind(tag->headerOffset());  // cursors on it see a change
  retired_.push_back(std::move(*it));
  tags_.erase(it);
  ++tagListVersion_;
  return true;
}

void CdxBag::reindex(const KeySource& source, bool replaceFile) {
  std::array<uint8_t, kCdxHeaderSize> bytes;
  pager_->readHeader(0, bytes);
  const bool structural = bytes[14] & kTagStructural;
  auto build = [&] {
    initEmpty(structural);
    for (auto& tag : tags_) {
      KeyBatch batch(tag->info().keyLen, tag->fill());
      source(tag->info(), batch);
      batch.sort(tag->info().unique);
      const uint32_t root = buildTree(*pager_, batch);
      const uint32_t offset = pager_->allocateAtEnd(2);
      writeTagHeader(tag->info(), root, offset);
      directory_->insert(tagDirectoryKey(tag->info().name), offset);
      tag->rebind(offset);
    }
    pager_->flush();
  };
  if (!replaceFile) {
    rebuildAtEnd(source);
    return;
  }
  const std::string path = pager_->path();
  const std::string tmp = File::siblingTemporary(path);
  std::vector<uint32_t> offsets;
  for (auto& tag : tags_) offsets.push_back(tag->headerOffset());
  const bool witnessed = writeWitnessed();
  uint8_t failedSync = 0;
  pager_->file().readHead(kFailedSyncIndexByte, &failedSync, 1);
  File old = pager_->swapFile(File::create(tmp));
  try {
    build();
    // A write in progress on the table stays told: the new file may reach the disk before the
    // table's mark comes off. So does a failed sync of the table's files not settled yet.
    if (witnessed) setWriteWitness(true);
    if (failedSync == 1) pager_->file().writeHead(kFailedSyncIndexByte, &failedSync, 1);
    pager_->file().sync();
    pager_->file().replace(path);
  } catch (...) {
    pager_->swapFile(std::move(old));
    File::removeQuietly(tmp);
    directory_->rebind(0);
    for (size_t i = 0; i < tags_.size(); ++i) tags_[i]->rebind(offsets[i]);
    throw;
  }
  File::syncDirectoryOf(path);
}

// The pages of the directory and of every tag, headers included, each once (trees that share a
// page are damaged, and the page must not go to the free list twice). None when a tree is damaged.
std::vector<uint32_t> CdxBag::pagesInTrees() {
  std::vector<uint32_t> pages;
  try {
    directory_->collectPages(pages);
    for (auto& tag : tags_) {
      tag->collectPages(pages);
      pages.push_back(tag->headerOffset());
      pages.push_back(tag->headerOffset() + kCdxPageSize);
    }
  } catch (const Error&) {
    pages.clear();
  }
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

// The tag headers and the directory stay where they are: another engine keeps the offsets of the
// tag headers it read at its opening, and reads each tag's root from its header when it sees the
// change counter move. So only the roots change, written after the new trees are on the file.
void CdxBag::rebuildAtEnd(const KeySource& source) {
  // The old trees' pages, to be given back once the new ones are in use. A damaged old tree (what a
  // REINDEX is for) keeps its pages: they are only lost space.
  std::vector<uint32_t> inUse;
  const std::vector<uint32_t> old = oldTreePages(inUse);
  std::vector<uint32_t> taken;
  std::vector<uint32_t> roots;
  try {
    taken = takeFreeList(inUse);
    for (auto& tag : tags_) {
      KeyBatch batch(tag->info().keyLen, tag->fill());
      source(tag->info(), batch);
      batch.sort(tag->info().unique);
      roots.push_back(buildTree(*pager_, batch));
    }
    pager_->flush();  // the new trees, which no header names yet
  } catch (...) {
    // No header names the new trees: the old ones are the index, and the pages taken from the free
    // list hold nothing of it.
    pager_->discardChanges();
    giveBack(taken);
    throw;
  }
  // Each header turns its tag over to the new tree; a kill between two leaves every tag whole, on
  // its old tree or on its new one. A failed write is tried once more (the taken pages left over
  // are then lost as space), so that the tags end on one kind; when no header took its new root
  // the taken pages go back.
  auto publishRoots = [&](bool leftoversBack) {
    if (leftoversBack) pager_->releaseUnused();
    for (size_t i = 0; i < tags_.size(); ++i) putLe32(pager_->write(tags_[i]->headerOffset()), roots[i]);
    pager_->flush();
  };
  try {
    publishRoots(true);
  } catch (const Error&) {
    pager_->discardChanges();
    try {
      publishRoots(false);
    } catch (...) {
      pager_->discardChanges();
      bool moved = false;
      for (size_t i = 0; i < tags_.size(); ++i) moved |= getLe32(pager_->read(tags_[i]->headerOffset())) == roots[i];
      if (!moved) giveBack(taken);
      throw;
    }
  }
  for (auto& tag : tags_) tag->rebind(tag->headerOffset());  // cursors on it see a change
  try {
    for (uint32_t page : old) pager_->release(page);
    pager_->flush();
  } catch (const Error&) {
    // The new index is in place; old pages not given back are only lost space.
    pager_->discardChanges();
  }
}

// The pages of the tags' trees, each once, without the directory's and the headers' (which stay
// in use); none when a tree is damaged. `inUse` gets those and every page that stays.
std::vector<uint32_t> CdxBag::oldTreePages(std::vector<uint32_t>& inUse) {
  for (auto& tag : tags_) {
    inUse.push_back(tag->headerOffset());
    inUse.push_back(tag->headerOffset() + kCdxPageSize);
  }
  std::vector<uint32_t> trees;
  try {
    directory_->collectPages(inUse);
    for (auto& tag : tags_) tag->collectPages(trees);
  } catch (const Error&) {
    trees.clear();
  }
  std::sort(inUse.begin(), inUse.end());
  std::sort(trees.begin(), trees.end());
  trees.erase(std::unique(trees.begin(), trees.end()), trees.end());
  std::vector<uint32_t> old;
  std::set_difference(trees.begin(), trees.end(), inUse.begin(), inUse.end(), std::back_inserter(old));
  inUse.insert(inUse.end(), old.begin(), old.end());
  return old;
}

// The free list is chained through its own pages, which new trees overwrite, and a rebuild or a
// tag change that is killed flags nothing. So the list goes out of the file empty before any of
// its pages is used: a kill then loses them as space, never leaves a chain running through pages
// in use. A list that is not a clean chain of pages outside the trees is dropped unused.
std::vector<uint32_t> CdxBag::takeFreeList(const std::vector<uint32_t>& inTrees) {
  uint32_t offset = getLe32(pager_->read(0) + 4);
  if (offset == 0 || offset == kNoPage) return {};
  std::vector<uint32_t> chain;
  std::vector<uint32_t> used(inTrees);
  std::sort(used.begin(), used.end());
  std::vector<bool> seen(size_t(pager_->size() / kCdxPageSize), false);
  bool clean = true;
  while (offset != 0 && offset != kNoPage) {
    const size_t page = offset / kCdxPageSize;
    if (offset % kCdxPageSize != 0 || offset < kCdxHeaderSize || page >= seen.size() || seen[page] ||
        std::binary_search(used.begin(), used.end(), offset)) {
      clean = false;
      break;
    }
    seen[page] = true;
    chain.push_back(offset);
    offset = getLe32(pager_->read(offset));
  }
  putLe32(pager_->write(0) + 4, 0);
  pager_->flush();
  if (!clean) return {};
  pager_->reuse(chain);
  return chain;
}

// Best effort: a failure (or a kill) here leaves the pages out of the free list, only lost space.
void CdxBag::giveBack(const std::vector<uint32_t>& pages) noexcept {
  if (pages.empty()) return;
  try {
    for (uint32_t page : pages) pager_->release(page);
    pager_->flush();
  } catch (...) {
    dropUnpublished();
  }
}

bool CdxBag::lockFile(bool forWriting) {
  if (!pager_->file().lockRangeWaiting(kIndexFileLock.offset, kIndexFileLock.length, forWriting, File::LockKind::Index)) return false;
  if (forWriting) pager_->writeLockTaken();
  return true;
}

void CdxBag::unlockFile() noexcept {
  if (shared_) dropUnpublished();
  pager_->file().unlockRange(kIndexFileLock.offset, kIndexFileLock.length);
}

namespace {
constexpr uint64_t kWriteWitnessOffset = kCdxHeaderSize - 1;
constexpr uint64_t kStandingFlagOffset = kWriteWitnessOffset - 1;
constexpr uint64_t kStandingBootOffset = kStandingFlagOffset - sizeof(BootId);
}

// The byte lies in the file's mapped first page: setting and clearing it on every shared write
// costs no system call.
void CdxBag::setWriteWitness(bool on, bool durable) {
  if (pager_->readOnly()) return;
  const uint8_t b = on ? 1 : 0;
  // Off in shared use, once the write it witnessed is over: its loss costs a rebuild, no data.
  if (!on && shared_ && !durable) pager_->file().writeHeadLeftToCache(kWriteWitnessOffset, &b, 1);
  else pager_->file().writeHead(kWriteWitnessOffset, &b, 1);
  if (durable) pager_->file().sync();
}

bool CdxBag::writeWitnessed() const {
  uint8_t b = 0;
  pager_->file().readHead(kWriteWitnessOffset, &b, 1);
  return b == 1;
}

CdxBag::StandingWitness CdxBag::standingWitness() const {
  uint8_t bytes[sizeof(BootId) + 1];
  pager_->file().readHead(kStandingBootOffset, bytes, sizeof bytes);
  StandingWitness w;
  w.on = bytes[sizeof(BootId)] == 1;
  std::copy(bytes, bytes + sizeof(BootId), w.boot.begin());
  return w;
}

bool CdxBag::standingWitnessOn() const {
  uint8_t flag = 0;
  pager_->file().readHead(kStandingFlagOffset, &flag, 1);
  return flag == 1;
}

void CdxBag::setStandingWitness(bool on) {
  if (pager_->readOnly()) return;
  if (!on) {
    const uint8_t off = 0;
    pager_->file().writeHead(kStandingFlagOffset, &off, 1);
    return;
  }
  uint8_t bytes[sizeof(BootId) + 1];
  std::copy(machineBoot().begin(), machineBoot().end(), bytes);
  bytes[sizeof(BootId)] = 1;
  // Its page alone is synced. The index's other pages written since its last sync (by bulk writes
  // of an exclusive opening with hard commit off: up to the whole index) stay in the system's
  // cache: a sync of the whole file here would wait for them all under the index lock. The witness
  // needs none of them on the disk: it only has to reach the disk before any record it covers, and
  // a power cut that finds it flags the index whatever of those pages it kept.
  try {
    pager_->file().writeDurably(kStandingBootOffset, bytes, sizeof bytes);
  } catch (...) {
    // Found on, it would be taken for synced: off again, and the write that asked for it fails.
    setStandingWitness(false);
    throw;
  }
}

bool CdxBag::refresh() {
  if (!pager_->refresh() && !tagsInDoubt_) return false;
  loadTags();
  tagsInDoubt_ = false;
  return true;
}

void CdxBag::verify() {
  directory_->verify();
  for (auto& tag : tags_) tag->verify();
}

}  // namespace rt::db
