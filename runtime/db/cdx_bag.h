// CdxBag: one compound index file (a "bag" of tags).
//
// The file header at offset 0 heads the tag directory, a tree of its own whose keys are the tag
// names (10 bytes, upper case, blank-padded) and whose record numbers are the offsets of the
// tags' headers. Tags are listed in the order they were created (by header offset), which is
// the order numbers count in.
//
// The bag owns its page cache: changes stay in memory until flush(), which publishes them with
// one bump of the change counter; refresh() (to be called after taking the table's lock) drops
// the cache when another process changed the file, and reloads the tag list when the directory
// changed. Tag objects stay alive as long as the bag, so orders held elsewhere never dangle; their
// holders follow tagListVersion() to find the tags by name again.
//
// The file does not record key types (C, N, D or L); the opener supplies them from the key
// expressions through a resolver. Without one every tag reads as C.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/cdx_build.h"
#include "runtime/db/cdx_pager.h"
#include "runtime/db/cdx_tag.h"
#include "runtime/db/file.h"
#include "runtime/db/machine_boot.h"
#include "runtime/db/order.h"

namespace rt::db {

class CdxBag {
 public:
  using TypeResolver = std::function<KeyType(const TagInfo&)>;
  // Fills a batch with the (key, record number) entries of a tag, for building it.
  using KeySource = std::function<void(const TagInfo&, KeyBatch&)>;

  // With `shared` (other processes write the file) the tag directory and the tag headers are read
  // under the file's read lock, as every later read is (rt::Error Lock when it is not granted), and
  // the bag is in shared use (setShared).
  static std::unique_ptr<CdxBag> open(const std::string& path, File::Access access = File::Access::ReadWrite,
                                      TypeResolver resolver = {}, bool shared = false);
  static std::unique_ptr<CdxBag> create(const std::string& path, bool structural = true,
                                        TypeResolver resolver = {});
  // Flushes what is left (in shared use: drops it, see setShared); errors at this point are
  // swallowed (call close() to see them).
  ~CdxBag();
  void close();
  // Shared use: other processes write the file too, so a change of its pages reaches the file only
  // under the file's write lock, published by the write that made it. Changes still unpublished
  // when the lock is given back (a write that failed half-way) or when the bag closes are dropped,
  // never written without the lock.
  void setShared(bool on) { shared_ = on; }
  // Forgets the changes not published yet: the pages are read from the file again.
  void dropUnpublished() noexcept;

  const std::string& path() const { return pager_->path(); }
  bool readOnly() const { return pager_->readOnly(); }
  // Made by create() in this process, not opened: no other process has read its tags.
  bool madeHere() const { return madeHere_; }

  int tagCount() const { return int(tags_.size()); }
  CdxTag& tag(int index) { return *tags_.at(size_t(index)); }
  CdxTag* find(std::string_view name);  // case-insensitive; nullptr when missing
  std::vector<TagInfo> tagInfos() const;
  // Moves whenever the tag list changes: a tag added or removed here, or, seen by refresh(), a tag
  // added, removed or made again by another process (a REINDEX builds every tag anew). Tag objects
  // no longer listed stay alive but belong to no tree of the file.
  uint64_t tagListVersion() const { return tagListVersion_; }

  // Creates (or replaces) a tag holding the batch's entries (sorting the batch in place).
  // info.keyLen must match the batch. In shared use (under the file's write lock) it publishes as
  // it goes, so that a kill at any write leaves a valid file: the free list taken out first, the
  // tree, then the directory listing it; a replaced tag is unlisted before its pages are freed.
  CdxTag& addTag(TagInfo info, KeyBatch& entries);
  // false when there is no such tag. Its pages go to the free list (in shared use only after the
  // directory without it is published).
  bool removeTag(std::string_view name);
  // Rebuilds every tag from its entries; a failure or a kill leaves the old index whole. With
  // `replaceFile` (exclusive use) the new index is built in a file beside this one, with the old
  // one's write witness, synced and renamed over it when whole. Otherwise (shared use: other
  // processes keep the file open, and other engines keep the tag headers' offsets they read at
  // their opening) the directory and every tag header stay where they are: the free list is
  // written out of the header empty, the new trees go into its pages, then past the end of the
  // file, and once they are written each tag header takes its new root; the old trees' pages then
  // go to the free list. A failure gives the free list's pages back.
  void reindex(const KeySource& source, bool replaceFile = false);

  void flush() { pager_->flush(); }
  bool refresh();
  // Test seam: runs inside every opening after the file's change counter and size were read,
  // before its tag directory is (and before the read lock of a shared opening is taken), with the
  // file's path, as if the process were stopped there. Pass an empty function to remove it.
  static void setDirectorySeam(std::function<void(const std::string& path)> seam);
  // Shared use: the index file's own lock, as every engine writing the file takes it: held for
  // writing around a change of its pages, for reading around reading them (so a page half-written
  // by another process is never read). Waits about two seconds at most; false when not granted.
  // Call refresh() after taking it.
  bool lockFile(bool forWriting);
  // Drops what is unpublished first (shared use).
  void unlockFile() noexcept;
  uint32_t changeCounter() const { return pager_->changeCounter(); }
  // The witness of a table write in progress: the last byte of the file header's expression
  // pool, set just before the table's write-in-progress mark and cleared with it (in shared use
  // before the mark comes off, under the same locks; in exclusive use after it). Other engines
  // write the table header back from the copy they read when they opened the table, so a mark
  // they read during one of our writes comes back later on its own; they never set this byte
  // (they rewrite the file header from scratch, which only clears it).
  // With `durable` the byte is on the disk when this returns.
  void setWriteWitness(bool on, bool durable = false);
  bool writeWitnessed() const;
  // The standing witness: the bytes before the write witness, a flag and the boot of the machine
  // that set it (machine_boot.h). It stands, synced, before the first write of ours whose pages
  // are left to the commit's sync, and while any process that may have written since its last
  // sync has the table open; the last one to close takes it off. Found standing with nobody there
  // to keep it, it tells of writes a power cut may have cut short (see
  // TableIndexes::writesLostWithTheirMachine). Other engines never set it, and clear it with the
  // header as the write witness.
  struct StandingWitness {
    bool on = false;
    BootId boot{};
  };
  StandingWitness standingWitness() const;
  // Its flag alone (one byte of the mapped header page: what each shared write looks at).
  bool standingWitnessOn() const;
  // On: this machine's boot with the flag, in one write, its page synced alone; off: the flag
  // alone, not synced.
  void setStandingWitness(bool on);
  CdxPager& pager() { return *pager_; }
  // Walks the directory and every tag; a damaged tree is rt::Error(Corrupt).
  void verify();

 private:
  explicit CdxBag(File file, TypeResolver resolver);
  void loadTags();
  void initEmpty(bool structural);
  void writeTagHeader(const TagInfo& info, uint32_t root, uint32_t offset);
  void rebuildAtEnd(const KeySource& source);
  std::vector<uint32_t> pagesInTrees();
  std::vector<uint32_t> oldTreePages(std::vector<uint32_t>& inUse);
  // Publishes an empty free list and hands the pages it chained (a clean chain outside `inTrees`)
  // to the pager for reuse; returns them.
  std::vector<uint32_t> takeFreeList(const std::vector<uint32_t>& inTrees);
  // Puts pages taken by takeFreeList and not used back on the free list, and publishes it.
  void giveBack(const std::vector<uint32_t>& pages) noexcept;

  std::unique_ptr<CdxPager> pager_;
  TypeResolver resolver_;
  std::unique_ptr<CdxTag> directory_;
  std::vector<std::unique_ptr<CdxTag>> tags_;
  std::vector<std::unique_ptr<CdxTag>> retired_;  // removed tags, kept for references held elsewhere
  uint64_t tagListVersion_ = 0;
  bool shared_ = false;
  bool tagsInDoubt_ = false;  // changes were dropped: the tag list is read again on refresh
  bool madeHere_ = false;
};

// The tag name as the directory stores it: upper case, blank-padded to 10 bytes.
std::string tagDirectoryKey(std::string_view name);

}  // namespace rt::db
