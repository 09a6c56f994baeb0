// DbfTable's creation and opening: a new table (and its memo file) made; an existing one opened
// under its open lock, after a PACK journal left beside it is finished and dead processes'
// temporaries are removed; its layout read, its memo file opened and a mark left by a writer
// that died noted.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "runtime/core/error.h"
#include "runtime/db/dbf_table.h"
#include "runtime/db/leftovers.h"
#include "runtime/db/lock_scheme.h"
#include "runtime/db/swap_journal.h"

namespace rt::db {

namespace {

// The memo file beside a table: same base name, extension matching the table's letter case.
std::string memoPathFor(const std::string& dbf, const char* ext) {
  const std::string base = File::withoutExtension(dbf);
  const size_t dot = base.size();
  std::string lower = std::string(".") + ext, upper = lower;
  for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  bool upperTable = dot + 1 < dbf.size() && std::isupper(static_cast<unsigned char>(dbf[dot + 1]));
  std::string first = base + (upperTable ? upper : lower), second = base + (upperTable ? lower : upper);
  if (File::exists(first)) return first;
  if (File::exists(second)) return second;
  return first;
}

}  // namespace

void DbfTable::create(const std::string& path, const std::vector<FieldSpec>& specs, uint8_t codePage) {
  auto bad = [&](const std::string& what) { throw Error(ErrorKind::Argument, "Argument error: " + what, "DBCREATE", path); };
  if (specs.empty()) bad("a table needs at least one field");
  DbfLayout layout;
  bool memo = false;
  for (const auto& s : specs) {
    FieldDescriptor f;
    f.name = s.name;
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    for (auto& c : f.name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (f.name.empty() || f.name.size() > 10) bad("field name \"" + s.name + "\" must have 1 to 10 characters");
    for (auto& g : layout.fields)
      if (g.name == f.name) bad("field " + f.name + " given twice");
    f.type = char(std::toupper(static_cast<unsigned char>(s.type)));
    f.len = s.len;
    f.dec = s.dec;
    switch (f.type) {
      case 'C':
        f.dec = 0;
        if (f.len < 1 || f.len > 65500) bad("field " + f.name + ": width out of range");
        break;
      case 'N':
      case 'F':
        if (f.len < 1 || f.len > 20 || (f.dec > 0 && uint32_t(f.dec) + 2 > f.len)) bad("field " + f.name + ": width out of range");
        break;
      case 'D': f.len = 8; f.dec = 0; break;
      case 'L': f.len = 1; f.dec = 0; break;
      case 'M': f.len = 10; f.dec = 0; memo = true; break;
      default: bad("field " + f.name + ": unknown type " + std::string(1, s.type));
    }
    layout.fields.push_back(f);
  }
  layout.header.version = memo ? kDbfFoxProMemo : kDbfPlain;
  layout.header.codePage = codePage;
  layout.header.flags = memo ? kFlagMemo : 0;
  layout.header.setDateToday();
  layout.layOut();
  if (layout.fields.size() > 2046) bad("too many fields");
  uint64_t total = 1;
  for (auto& f : layout.fields) total += f.len;
  if (total > 65500) bad("record too long");
  auto bytes = layout.encode();
  bytes.push_back(0x1A);
  {
    File f = File::create(path);
    f.writeExact(0, bytes.data(), bytes.size());
  }
  if (memo) MemoFile::create(memoPathFor(path, "fpt"));
}

File DbfTable::openLocked(const std::string& path, OpenOptions options) {
  for (int attempt = 1;; ++attempt) {
    File f = File::open(path, options.readOnly ? File::Access::ReadOnly : File::Access::ReadWrite);
    bool locked = f.lockOpen(!options.shared);
    if (!locked)
      throw Error(ErrorKind::NetErr, options.shared ? "Open error: the table is in exclusive use"
                                                    : "Open error: the table is in use", "open", path, EWOULDBLOCK, true);
    // Holding the lock we know no PACK of another process is under way: a journal left beside the
    // table is one whose process died, and its renames are finished here; then the temporary
    // files of dead processes go. A file renamed over the name between our open and our lock (a
    // PACK or ZAP ending, or the installer putting a table back) is opened again.
    if (!SwapJournal::finishInterrupted(path) && f.isAt(path)) {
      removeLeftovers(path);
      return f;
    }
    if (attempt == 5)
      throw Error(ErrorKind::NetErr, "Open error: the table is being replaced", "open", path, EWOULDBLOCK, true);
  }
}

std::unique_ptr<DbfTable> DbfTable::open(const std::string& path, OpenOptions options) {
  File f = openLocked(path, options);
  uint8_t head[32] = {};
  if (f.readSome(0, head, 32) < 32)
    throw Error(ErrorKind::Corrupt, "Corruption detected: file too short for a table header", "open", path)
        .because(ErrorCause::Truncated);
  uint16_t headerLen = uint16_t(head[8] | head[9] << 8);
  std::vector<uint8_t> region(std::max<size_t>(headerLen, 32));
  size_t got = f.readSome(0, region.data(), region.size());
  region.resize(got);
  // The size after the header: another process appending meanwhile writes a record before it
  // counts it, so the count read is never ahead of the size read after it.
  uint64_t size = f.size();
  DbfLayout layout = DbfLayout::decode(region, size, path);
  std::unique_ptr<DbfTable> t(new DbfTable(std::move(f), std::move(layout), options.shared, options.readOnly));
  std::memcpy(t->headBytes_, head, 32);
  t->locks_.useScheme(lockSchemeFor((head[28] & kFlagStructuralCdx) != 0 || File::exists(memoPathFor(path, "cdx"))));
  t->openMemo();
  if (head[kInProgressByte] == 1) {
    // Read again under the header lock, which keeps out a live writer only where the header lock
    // guards the mark (no structural index). A writer with a structural index sets it under the
    // index lock, not taken here: for such a table this is a hint, and its indexes (TableIndexes)
    // decide by the index's witness under that lock.
    if (!t->shared_) {
      t->protocol_.openedInterrupted(true);
    } else if (TableLocks::Hold header = t->locks_.holdHeaderAtOnce(); header.held()) {
      uint8_t b = 0;
      t->file_.readExact(kInProgressByte, &b, 1);
      t->protocol_.openedInterrupted(b == 1);
    }
  }
  t->goTo(1);
  return t;
}

void DbfTable::openMemo() {
  bool anyMemo = std::any_of(layout_.fields.begin(), layout_.fields.end(), [](auto& f) { return f.isMemo(); });
  if (!anyMemo) return;
  auto access = readOnly_ ? File::Access::ReadOnly : File::Access::ReadWrite;
  uint8_t v = layout_.header.version;
  if (v == 0x83) memo_.emplace(MemoFile::open(memoPathFor(path(), "dbt"), MemoFile::Kind::Dbt3, access));
  else if (v == 0x8B || v == 0xCB) memo_.emplace(MemoFile::open(memoPathFor(path(), "dbt"), MemoFile::Kind::Dbt4, access));
  else memo_.emplace(MemoFile::open(memoPathFor(path(), "fpt"), MemoFile::Kind::Fpt, access));
  memo_->setShared(shared_);
}

}  // namespace rt::db
