// rt::db::DbfTable: one open DBF table with its memo file: structure, the record buffer, record
// I/O, append, delete marks, pack, zap and the locks of shared use.
//
// States:
//   open exclusive  -- appended records are gathered and written in long runs, reads go through
//                      a mapping of the file; pending records are written on commit/close;
//                      no locks are needed; byte 14 of the header marks "write in progress" on
//                      disk from the first change until the next commit or close.
//   open shared     -- every record is read from the file when first needed after a move, and
//                      written through; a change needs the record or file lock. How a write
//                      reaches the file (lock choice, memos, mark, record, keys, unmark) is the
//                      WriteProtocol's (write_protocol.h), to which every write is handed.
//   record buffer   -- clean (as on disk), or dirty (changed, maybe appended). A dirty buffer is
//                      written when the record pointer moves, on flush, commit and close: the one
//                      road to the disk of a changed record (a shared append writes its new record
//                      at once, under the header lock). Before the first change of a clean buffer
//                      the index side is told (so it can take the record's old index keys).
// A write that died between record and index shows in two bytes: the table's write-in-progress
// mark and, with a structural index, that index's witness (CdxBag::setWriteWitness), set and
// cleared with it by our writers only. The mark alone decides only for a table without a
// structural index, read under the header lock that guards it there. With one, other engines write
// the table header back from a copy they read during our write (a mark comes back on its own, or
// goes while our writer is inside), so the witness, read under the index lock that guards both,
// decides: the table's indexes are then taken for stale (see TableIndexes::witnessLeftByTheDead and
// WriteProtocol::checkInterrupted). interruptedWrite() tells of a mark seen at opening or by a write.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/db/dbf_header.h"
#include "runtime/db/file.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/memo_file.h"
#include "runtime/db/pending_write.h"
#include "runtime/db/table_locks.h"
#include "runtime/db/write_protocol.h"

namespace rt::db {

struct FieldSpec {
  std::string name;
  char type = 'C';
  uint32_t len = 0;
  uint8_t dec = 0;
};

class DbfTable {
 public:
  struct OpenOptions {
    bool shared = false;
    bool readOnly = false;
  };

  // Creates a table (and its FPT when it has memo fields). Widths of D, L and M are fixed
  // (8, 1, 10) whatever width a field asks for; a bad structure is rt::Error Argument naming the file.
  static void create(const std::string& path, const std::vector<FieldSpec>& fields,
                     uint8_t codePage = kCodePage852);
  // Opens; a shared/exclusive opening refused by another process is rt::Error NetErr.
  static std::unique_ptr<DbfTable> open(const std::string& path, OpenOptions options);

  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;
  // Writes what is pending and releases the file; errors are reported (the destructor swallows).
  void close();

  const std::string& path() const { return file_.path(); }
  std::string memoPath() const { return memo_ ? memo_->path() : std::string(); }
  bool shared() const { return shared_; }
  bool readOnly() const { return readOnly_; }
  const DbfHeader& header() const { return layout_.header; }
  size_t fieldCount() const { return layout_.fields.size(); }
  const FieldDescriptor& field(size_t i) const { return layout_.fields[i]; }
  const std::vector<FieldDescriptor>& fields() const { return layout_.fields; }
  int fieldIndex(std::string_view name) const;  // -1 when absent; case-insensitive
  bool interruptedWrite() const { return protocol_.state().interrupted; }
  // Records the header counted that the file lost at its end (see DbfLayout::recordsMissing); the
  // table is read at the count its size gives until mendMissingRecords.
  uint32_t recordsMissing() const { return layout_.recordsMissing; }
  // The header's count made the one the size gives, synced (in shared use under the header lock,
  // read again there); true when this call wrote it. Whatever indexes the table has must be
  // flagged first, durably: they may hold keys of the lost records.
  bool mendMissingRecords();
  // Our mark of a write in progress is on the disk now.
  bool markedInProgress() const { return protocol_.state().markOnDisk; }
  // Exclusive use: the indexes could not take every change (a failed commit, a failed rebuild), so
  // commit and close leave the mark on the disk for the next opener instead of taking it off (a
  // REINDEX that clears the interrupted write takes it off).
  void keepMarkOfAFailedWrite() { protocol_.keepMark(); }
  bool markKept() const { return protocol_.state().keepMark; }
  // After every index was rebuilt: the mark and the index's witness taken off. In shared use
  // under the header lock and then the index locks, writing the mark byte alone; rt::Error Lock
  // (nothing cleared) when a lock was not granted within its wait. `witnessedAtStart`: whether the
  // structural index's witness stood when the rebuild began; when it did not and stands now, a
  // writer raised it during the rebuild and died, and both stay (false is returned).
  bool clearInterruptedWrite(bool witnessedAtStart = true);

  void setListener(RecordListener* l) {
    protocol_.setIndexes(l);
    locks_.setIndexes(l);
  }
  // The steps of this table's writes (see write_protocol.h).
  WriteProtocol& writeProtocol() { return protocol_; }
  // Marks in the header (byte 28) that a structural compound index exists, as FoxPro expects.
  void markStructuralIndex();
  // Shared use: the open lock made exclusive for a while, so that no other process has the table
  // open (none may open it meanwhile); false, the lock left shared, when another has it open.
  // shareAgain() gives the exclusive hold back.
  bool holdAlone();
  void shareAgain() noexcept;

  // --- records ---
  uint32_t recCount() const { return recCount_; }
  // Re-reads the record count from the file (shared use; another process may have appended).
  void refresh();
  uint32_t recno() const { return recno_; }
  bool atPhantom() const { return recno_ == 0 || recno_ > recCount_; }
  // Flushes the buffer, then loads record n; n outside 1..recCount gives the phantom blank
  // record numbered recCount + 1.
  void goTo(uint32_t n);
  // Reloads the current record from the file (after a lock in shared use).
  void reload();
  // Shared use: whether a write-in-progress mark stands in the header now (one look at the mapped
  // header page): a writer of ours sets it before its record reaches the file and clears it after
  // its index changes were published.
  bool writeMarkSeen() const;
  // Whether the table's name still stands for the file this opening has open (not one renamed
  // over it since, as a restored copy is).
  bool stillNamed() const { return file_.isAt(file_.path()); }
  // Whether the table lies on a local file system, whose page cache every process shares.
  bool onLocalDisk() const { return !file_.onNetwork(); }

  Value get(size_t field);
  // Whether the memo field of the current record reads damaged (its text lost past the end of the
  // memo file, told through the damage notice): not one that is empty, which points at no block.
  bool memoReadsDamaged(size_t field);
  void put(size_t field, const Value& v);
  bool deleted() const {
    ensureLoaded();
    return rec_[0] == '*';
  }
  void setDeleted(bool del);
  const uint8_t* recordBytes() const {
    ensureLoaded();
    return rec_.data();
  }
  bool dirty() const { return dirty_; }

  // Appends a blank record and makes it current; in shared use it is reserved on disk under the
  // header lock and left locked. Returns false when the header lock could not be had.
  bool append() { return append({}); }
  // The same with the record's fields given (field number, value): the new record reaches the
  // file whole in one write, so a process killed on the way leaves either no record or the whole
  // one, never a blank one counted. A value a field cannot hold is refused before anything is
  // written.
  bool append(const std::vector<std::pair<size_t, Value>>& values);
  // Writes a changed buffer (WriteProtocol::writeBuffer).
  void flush() {
    if (dirty_) protocol_.writeBuffer(pendingWrite());
  }
  // Forgets the changes of the buffer that did not reach the file (a flush that failed): the
  // record reads as on disk again. An appended record keeps its place and stays blank.
  void discardChanges();
  // Exclusive use: writes the cached records (the write-in-progress mark stays).
  void flushData() { flushBlocks(); }
  // Exclusive use, before an index is rebuilt from the records: writes what is pending, marks the
  // table as a write in progress and makes records and mark durable, so that a power loss before
  // the new index is in place finds the old one flagged. The mark stays until commit or close.
  void markDurably();
  // flush + every cached block + header; the write-in-progress mark is cleared.
  void commit();
  // A program's commit (DBCOMMIT, the close): commit, with the syncs hard commit asks for, in the
  // order the protocol gives (WriteProtocol::commit).
  void commitWritten() { protocol_.commit(); }
  // Hard commit: what a commit must have on the disk: the table, memo and index files written
  // since their last sync (data sync). In shared use only a write left to the commit (one that
  // changed no index entry, or one under the standing witness) asks for it; the others synced
  // their own.
  void syncWritten();
  // The standing witness's removal: the memo, table and index files synced, whoever wrote them.
  void syncForWitnessRemoval() { protocol_.commitStep(WriteProtocol::Sync::Everything); }
  // Whether the table or memo file was written since its last sync.
  bool writtenSinceSync() const { return file_.writtenSinceSync() || (memo_ && memo_->writtenSinceSync()); }
  // Whether another opening has the table open now (its open lock); nothing when it cannot be told.
  std::optional<bool> openedElsewhere();
  // Calls fn for every record in record-number order with its bytes (pending writes included),
  // reading the file in large runs; the record buffer is not moved.
  void scan(const std::function<void(uint32_t recno, const uint8_t* record)>& fn);
  // Exclusive only: drop records marked deleted / every record. The new table is built beside the
  // old one and renamed over it, so a failure leaves the old table whole. PACK gives back the
  // memo blocks no live record uses. (dbf_pack.cpp; the new file: dbf_replacement.cpp)
  void pack();
  void zap();

  // --- locks (non-blocking; false when another process holds it) ---
  bool lockRecord(uint32_t n) { return locks_.lockRecord(n); }
  // The record's change written first when it is the buffer's.
  void unlockRecord(uint32_t n);
  bool recordLocked(uint32_t n) const { return locks_.recordLocked(n); }
  const std::vector<uint32_t>& lockedRecords() const { return locks_.records(); }
  bool lockFile() { return locks_.lockFile(); }
  bool fileLocked() const { return locks_.fileLocked(); }
  // Where this table's locks sit (chosen at opening by whether it has a structural index).
  const LockScheme& locking() const { return locks_.scheme(); }
  // The buffer's change written, then the file lock and every record lock given back.
  void unlockAll();
  // Every lock of this opening, held as TableLocks holds (table_locks.h).
  TableLocks& locks() { return locks_; }

  // --- what the write protocol does to the table (write_protocol.h, its steps) ---
  // The buffer's change as one write.
  PendingWrite pendingWrite() { return {recno_, rec_.data(), &pendingMemos_, appended_}; }
  // Step 4: the write's memo texts to fresh blocks of the memo file, their block numbers into
  // its record image; the texts are forgotten.
  // The write's memos to fresh blocks; `guarded`: blocks the memo file guards, so that its
  // records need not wait for its sync (MemoFile::guardGrowth).
  void writeMemos(const PendingWrite& write, bool guarded);
  // The memo file's lock held (TableLocks::holdMemo), or rt::Error Lock.
  TableLocks::Hold holdMemo(bool exclusive);
  // Step 6: the write's record to its place (exclusive use: among the appends gathered); the
  // buffer holds what the file does from then on.
  void store(const PendingWrite& write);
  // Step 6 of a shared append: record n written whole with the end-of-file byte in one write;
  // the buffer holds it, and the table counts it.
  void storeAppended(uint32_t n, std::vector<uint8_t> image);
  // Steps 7 and 9 under the header lock (in shared use): the header written whole, with the
  // mark on or off.
  void writeHeader(bool inProgress);
  // Shared use: the header's date of last update made today's when it is not; every writer
  // writes the same bytes, so no lock is needed.
  void stampDate();
  // The header's write-in-progress byte, as WriteProtocol::setMarks writes it.
  WriteProtocol::MarkedBytes markByte() { return headerBytes(kInProgressByte, 1); }
  // rt::Error Write when the table is open read-only.
  void requireWritable(const char* op);
  // The commit step's syncs (WriteProtocol::commitStep): every page with `all`, otherwise only
  // when the file was written since its last sync.
  void syncMemoFile(bool all);
  bool memoGrowthUnguarded() const { return memo_ && memo_->growthUnguarded(); }
  void syncTableFile(bool all) {
    if (all) file_.sync();
    else file_.syncIfWritten();
  }
  void startTableWriteback() noexcept { file_.startWriteback(); }

 private:
  DbfTable(File f, DbfLayout layout, bool shared, bool readOnly);
  void closeFiles();
  void prepareChange();
  // In shared use a move only notes the record number; the bytes are read when first needed.
  void ensureLoaded() const {
    if (!loaded_) const_cast<DbfTable*>(this)->loadCurrent();
  }
  void loadCurrent();
  uint64_t recordOffset(uint32_t n) const { return layout_.header.headerLen + uint64_t(n - 1) * recLen_; }

  // --- creation and opening (dbf_open.cpp) ---
  // The table file opened and holding its shared or exclusive open lock.
  static File openLocked(const std::string& path, OpenOptions options);
  void openMemo();

  // --- memo fields (dbf_memos.cpp) ---
  // get() of a memo field: the pending text, or the memo the record points at.
  [[gnu::noinline]] Value getMemo(size_t field);
  // A memo field of the record whose memo runs past the end of the memo file: told once, read as
  // empty, and written again with the record's next write unless it was written anew meanwhile.
  Value lostMemo(size_t field);
  // Before the record's first change: its lost memos noted for writing again (see lostMemo).
  void rewriteLostMemos();
  // Refuses a value a memo field cannot take, or a memo field without its memo file.
  void checkMemoValue(const FieldDescriptor& f, const Value& v) const;

  // --- record I/O, the exclusive-use cache and mapping (dbf_record_cache.cpp) ---
  void loadRecord(uint32_t n, uint8_t* out);
  void storeRecord(uint32_t n, const uint8_t* rec);
  void flushBlocks();
  void writePending();
  void writeEofMark();
  bool mapped(uint64_t end);
  void readAt(uint64_t off, void* out, size_t n);
  void writeAt(uint64_t off, const void* in, size_t n);
  void unmap() noexcept;
  uint32_t pendingCount() const { return uint32_t(pending_.size() / recLen_); }
  // Record n's bytes while it waits among the appends not yet written; nullptr otherwise.
  uint8_t* pendingRecord(uint32_t n) {
    if (n < pendingFirst_ || n >= pendingFirst_ + pendingCount()) return nullptr;
    return pending_.data() + size_t(n - pendingFirst_) * recLen_;
  }

  // --- the header (dbf_header_write.cpp) ---
  // The record count as the file's header holds it now (shared use).
  uint32_t countOnDisk();
  // `length` bytes of the header from byte `from`, as written from headBytes_.
  WriteProtocol::MarkedBytes headerBytes(uint64_t from, size_t length) {
    return {file_, from, headBytes_ + from, length, true};
  }

  // --- PACK and ZAP's new file (dbf_replacement.cpp) ---
  // A new table file beside this one holding this one's header (marked as a write in progress);
  // finishReplacement ends it with `records` records and syncs it, installReplacement renames it
  // over this one, adoptReplacement makes it this table's file.
  File createReplacement();
  void dropReplacement(File& fresh) noexcept;
  void finishReplacement(File& fresh, uint32_t records);
  void installReplacement(File fresh, uint32_t records);
  void adoptReplacement(File fresh, uint32_t records);

  File file_;
  DbfLayout layout_;
  std::optional<MemoFile> memo_;
  bool shared_, readOnly_;
  uint32_t recLen_;
  uint32_t recCount_ = 0;       // records known to exist
  uint32_t diskCount_ = 0;      // record count as last written to the header
  uint32_t recno_ = 0;
  mutable bool loaded_ = true;
  std::vector<uint8_t> rec_, blank_;
  bool dirty_ = false, appended_ = false;
  std::unordered_map<size_t, std::string> pendingMemos_;  // field -> text, written on flush
  // (record, field) told of (lostMemo) -> the lost memo's block; emptied by PACK and ZAP.
  std::map<std::pair<uint32_t, size_t>, uint32_t> lostMemos_;
  // Names asked for, as asked, and their field (-1: none): a record is read field by field by
  // name many times over, and the fields never change while the table is open.
  mutable std::unordered_map<std::string, int> fieldIndexOf_;
  WriteProtocol protocol_{*this};
  TableLocks locks_{*this, file_, shared_, readOnly_, layout_.header.headerLen, layout_.header.recordLen};
  uint8_t headBytes_[32] = {};  // the file header as last read or written

  // Exclusive use: appended records gathered and written in runs; reads through a mapping.
  uint32_t fileRecs_ = 0;  // records physically in the file
  std::vector<uint8_t> pending_;
  uint32_t pendingFirst_ = 0;
  uint8_t* map_ = nullptr;
  size_t mapLen_ = 0;
};

}  // namespace rt::db
