// Memo files: FPT (FoxPro, what we write) and DBT (dBASE III/IV, read).
//
// FptHeader (512 bytes, integers big-endian):
//   0  next free block (4)     6  block size (2; 64 usual)     the rest unused by readers
// MemoBlockHeader (8 bytes at block x block size, big-endian):
//   0  type (4; 1 = text, 0 = picture)     4  data length (4)     then the data
// DBT, dBASE III: 512-byte blocks, next free block (LE 4) at 0; a memo runs to a 0x1A byte.
// DBT, dBASE IV: block size (LE 2) at 20; a memo block starts FF FF 08 00 and the LE length at 4
// counts the 8 header bytes.
//
// A memo is never rewritten in place: a changed text goes to fresh blocks at the end, and only
// the record write that follows switches its pointer, so a write that fails or is killed half-way
// leaves the record with its old memo whole. The blocks left behind are unused space until PACK
// copies the live memos to a new file.
// In shared use allocating and writing blocks runs under the memo file's lock (byte 0), as other
// engines writing the file take it, and the next free block is read under it. The table holds
// that lock as it holds its others (TableLocks::holdMemo); this file only takes and gives it.
// A power cut may keep the header's next free block and lose the growth it counted: the blocks
// between the file's end and that block stay unused (a record may still point there), and new
// memos go after them; a header further ahead than unsynced growth can be is damaged, and new
// memos go at the file's end.
// A record may reach the disk before the memo blocks it points at only where they are guarded
// (guardGrowth): the next free block the disk's header holds is then past them before they are
// given out. Such a header is written ahead of the blocks in use, by a reserve that this opening
// fills (and doubles when it runs out), and is put on the disk alone (its page synced by range).
// A power cut that loses the memo and its header's later writes then leaves the record pointing
// below the header's next free block, where no later memo goes: it reads as a memo lost, never as
// another record's. The close gives back what is left of the reserve (a header still at its end).
// A block whose header reads as zeros (a page the disk never got, past the growth it kept) is a
// lost memo too: no writer puts an empty memo in a block.
// Block numbers inside the header are a damaged-file error naming the memo file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/db/file.h"
#include "runtime/db/lock_scheme.h"

namespace rt::db {

struct FptHeader {
  uint32_t nextFree = 0;
  uint16_t blockSize = 64;
  static constexpr size_t kSize = 512;
  static FptHeader decode(std::span<const uint8_t, 8> bytes);
  void encode(std::span<uint8_t, 8> bytes) const;
};

struct MemoBlockHeader {
  uint32_t type = 1;
  uint32_t length = 0;
  static constexpr size_t kSize = 8;
  static MemoBlockHeader decode(std::span<const uint8_t, kSize> bytes);
  void encode(std::span<uint8_t, kSize> bytes) const;
};

class MemoFile {
 public:
  enum class Kind { Fpt, Dbt3, Dbt4 };

  static MemoFile open(const std::string& path, Kind kind, File::Access access);
  static MemoFile create(const std::string& path, uint16_t blockSize = 64);

  Kind kind() const { return kind_; }
  uint32_t blockSize() const { return blockSize_; }
  const std::string& path() const { return file_.path(); }

  // The memo at `block`; block 0 is the empty memo.
  std::string read(uint32_t block) const;
  // Whether the memo at `block` runs past the end of the file: it never reached the disk whole (a
  // power cut kept the record that points to it, and maybe the memo's first pages, not the growth
  // of the file that its last ones made), or, in an FPT, its block header reads as zeros (the page
  // never reached the disk). A block inside the header is damage (read() refuses it).
  bool pastTheEnd(uint32_t block) const;
  // Writes `text` to fresh blocks and returns the first block's number (0 for an empty text).
  // In shared use the caller holds the memo file's lock (TableLocks::holdMemo).
  uint32_t write(std::string_view text);
  // Writes the memo at `block` of `source` (an FPT, its type kept) to fresh blocks of this file;
  // returns the new block (0 for block 0, and for a memo past the end of `source`, which is copied
  // as the empty memo it reads as). PACK uses it to build a memo file of live memos only.
  uint32_t copyFrom(const MemoFile& source, uint32_t block);
  void setShared(bool shared) { shared_ = shared; }
  // Whether a memo is read under the memo file's lock (lockForReading): in shared use of a file on
  // a network, where another workstation's memo reaches this one's cache (the file's size, its
  // pages) only at a granted lock.
  bool readsUnderLock() const { return shared_ && file_.onNetwork(); }
  // The memo file's lock (taken by TableLocks::holdMemo): write-locked to allocate, read-locked to
  // read; waited for about two seconds with `wait`, else only when free now. False when not granted.
  bool lock(bool exclusive, bool wait) {
    return wait ? file_.lockRangeWaiting(kMemoFileLock.offset, kMemoFileLock.length, exclusive, File::LockKind::Memo)
                : file_.lockRange(kMemoFileLock.offset, kMemoFileLock.length, exclusive, File::LockKind::Memo);
  }
  void unlock() noexcept { file_.unlockRange(kMemoFileLock.offset, kMemoFileLock.length); }
  // Whether the blocks of the memos written from now on are guarded (see the top): a record that
  // points at them may then reach the disk before they do. Unguarded, they must be synced first.
  void guardGrowth(bool on) { guardGrowth_ = on; }
  // Whether a memo was given blocks since the last sync that no header on the disk guards: a
  // record pointing at them waits for this file's sync.
  bool growthUnguarded() const { return unguarded_; }
  void sync() {
    file_.sync();
    unguarded_ = false;
    growthSinceSync_ = 0;
  }
  void syncIfWritten() {
    if (file_.writtenSinceSync()) sync();
  }
  // What is left of the reserve given back to the header (best effort; in shared use under the
  // memo file's lock), before the close.
  void giveBackReserve() noexcept;
  void closeReporting() { file_.closeReporting(); }
  bool writtenSinceSync() const { return file_.writtenSinceSync(); }
  void replace(const std::string& livePath) { file_.replace(livePath); }

 private:
  MemoFile(File f, Kind k, uint32_t bs) : file_(std::move(f)), kind_(k), blockSize_(bs) {}
  uint32_t blocksFor(uint64_t bytes) const { return uint32_t((bytes + blockSize_ - 1) / blockSize_); }
  // An FPT memo's data (and its type when asked); block 0 is not a memo here.
  std::string readFpt(uint32_t block, uint32_t* type) const;
  uint32_t append(uint32_t type, std::string_view text);
  // A new reserve after `used`, its end written to the header and synced (that page alone).
  void reserveAfter(uint32_t used, std::span<uint8_t, 8> head, FptHeader& fh);
  File file_;
  Kind kind_;
  uint32_t blockSize_;
  bool shared_ = false;
  bool guardGrowth_ = false;
  bool unguarded_ = false;
  // The reserve: blocks [reserveNext_, reserveEnd_) are this opening's to give out while the
  // header's next free block is reserveEnd_ (0: none). reserveBytes_ is the next reserve's size.
  uint32_t reserveNext_ = 0;
  uint32_t reserveEnd_ = 0;
  uint64_t reserveBytes_ = 0;
  uint64_t growthSinceSync_ = 0;  // bytes given to memos since the last sync
};

}  // namespace rt::db
