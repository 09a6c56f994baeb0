// SwapJournal: the journal file, its writing, and finishing the renames of a killed process.
#include "runtime/db/swap_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/dbf_header.h"
#include "runtime/db/file.h"
#include "runtime/db/memo_file.h"

namespace rt::db {

namespace {

constexpr size_t kMaxJournalBytes = 64 * 1024;

std::string suffixOf(const std::string& temporary) {
  const size_t dot = temporary.size() > 5 ? temporary.rfind('.', temporary.size() - 5) : std::string::npos;
  return dot == std::string::npos ? std::string() : temporary.substr(dot);
}

// The table is not opened while its journal stands; what the user can do is part of the message.
[[noreturn]] void damaged(const std::string& journal) {
  throw Error(ErrorKind::Corrupt,
              "Corruption detected: the journal of an interrupted PACK is damaged; restore the table and its memo "
              "file from a backup copy, or, when both are whole, delete the journal; the indexes must be rebuilt",
              "open", journal)
      .because(ErrorCause::DamagedJournal);
}

enum class Replaced { Table, Fpt, Dbt };

// A new file as PACK leaves it before the journal is written: a table whose header decodes and
// whose records are all there, or a memo file whose header, block size and next free block do.
// Anything else bearing the name (a file cut short, another program's) must not replace a live one.
bool isWholeReplacement(const std::string& path, Replaced kind) {
  try {
    File f = File::open(path, File::Access::ReadOnly);
    const uint64_t size = f.size();
    if (kind == Replaced::Table) {
      uint8_t head[DbfHeader::kSize];
      if (f.readSome(0, head, sizeof head) < sizeof head) return false;
      const uint16_t headerLen = DbfHeader::decode(std::span<const uint8_t, DbfHeader::kSize>(head)).headerLen;
      if (headerLen < DbfHeader::kSize || headerLen > size) return false;
      std::vector<uint8_t> region(headerLen);
      f.readExact(0, region.data(), region.size());
      // The decode takes a table short of whole records at the count its size gives, as an opening
      // after a power cut must; PACK's new table holds every record it counts.
      return DbfLayout::decode(region, size, path).recordsMissing == 0;
    }
    if (size < FptHeader::kSize) return false;  // a DBT's header has the same size
    if (kind == Replaced::Dbt) return true;
    uint8_t head[8];
    f.readExact(0, head, sizeof head);
    const FptHeader h = FptHeader::decode(std::span<const uint8_t, 8>(head));
    const uint64_t blockSize = h.blockSize == 0 ? 512 : h.blockSize;  // 0 stands for 512, as on opening
    const uint64_t next = uint64_t(h.nextFree) * blockSize;
    return next >= FptHeader::kSize && next <= (size + blockSize - 1) / blockSize * blockSize;
  } catch (const Error&) {
    return false;
  }
}

Replaced replacedBy(const std::string& live, const std::string& table) {
  if (live == table) return Replaced::Table;
  const std::string ext = live.substr(live.size() - 4);
  return ext == ".fpt" || ext == ".FPT" ? Replaced::Fpt : Replaced::Dbt;
}

}  // namespace

std::string SwapJournal::pathFor(const std::string& tablePath) { return tablePath + ".swap"; }

// FNV-1a of the lines before, in eight hexadecimal digits: a journal changed or cut anywhere does
// not end with its own.
std::string SwapJournal::endLine(std::string_view before) {
  uint32_t h = 2166136261u;
  for (unsigned char c : before) h = (h ^ c) * 16777619u;
  static const char* hex = "0123456789ABCDEF";
  std::string sum(8, '0');
  for (int i = 7; i >= 0; --i, h >>= 4) sum[size_t(i)] = hex[h & 15];
  return "END " + sum + "\n";
}

std::vector<std::string> SwapJournal::packedFiles(const std::string& tablePath) {
  const std::string base = File::withoutExtension(tablePath);
  std::vector<std::string> files{tablePath};
  for (const char* ext : {".fpt", ".FPT", ".dbt", ".DBT"})
    if (base + ext != tablePath) files.push_back(base + ext);
  return files;
}

SwapJournal SwapJournal::begin(const std::string& tablePath, std::vector<Move> moves) {
  std::string text = "SWAP\n";
  // A new file is named by the live name it replaces and its temporary's suffix: beside a
  // symbolic link's target it bears the target's name, which the journal need not know.
  for (const Move& m : moves) {
    const std::string suffix = suffixOf(m.from);
    if (!File::temporaryPid(suffix))
      throw Error(ErrorKind::Argument, "Argument error: not a temporary file", "PACK", m.from);
    text += File::nameOf(m.to) + suffix + "\t" + File::nameOf(m.to) + "\n";
  }
  text += endLine(text);
  const std::string journal = pathFor(tablePath);
  File tmp = File::create(File::siblingTemporary(journal));
  try {
    tmp.writeExact(0, text.data(), text.size());
    tmp.sync();
    tmp.renameTo(journal);
  } catch (...) {
    File::removeQuietly(tmp.path());
    throw;
  }
  File::syncDirectoryOf(journal);
  return SwapJournal(journal);
}

void SwapJournal::end() {
  // The renames must be on disk before the journal that would finish them is gone.
  File::syncDirectoryOf(path_);
  File::removeQuietly(path_);  // a journal left behind names files no longer there: finishing it only removes it
}

bool SwapJournal::finishInterrupted(const std::string& tablePath) {
  const std::string journal = pathFor(tablePath);
  // Looked up by a listing: a network client may answer a stat from the journal's absence it saw
  // before another workstation's PACK wrote it (and kept since), and the table would be opened
  // against the other's memo file.
  if (!File::listed(journal)) return false;
  File f;
  try {
    f = File::open(journal);
  } catch (const Error& e) {
    if (e.osCode() == ENOENT) return false;  // finished by another process just now
    throw;
  }
  // Two processes opening the table after the kill may both find the journal: one finishes it.
  if (!f.lockRangeWaiting(0, 1))
    throw Error(ErrorKind::NetErr, "Open error: the table is being repaired by another process", "open", tablePath,
                EWOULDBLOCK, true);
  struct stat st;
  if (::fstat(f.fd(), &st) != 0 || st.st_nlink == 0) return true;  // finished meanwhile: open again
  const uint64_t size = f.size();
  if (size > kMaxJournalBytes) damaged(journal);
  std::string text(size, '\0');
  f.readExact(0, text.data(), text.size());

  const std::vector<std::string> packed = packedFiles(File::nameOf(tablePath));
  std::vector<std::pair<std::string, std::string>> names;
  size_t pos = 0;
  bool started = false, ended = false;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos || ended) damaged(journal);
    std::string line = text.substr(pos, nl - pos);
    if (!started) {
      if (line != "SWAP") damaged(journal);
      started = true;
    } else if (line.starts_with("END")) {
      if (line + "\n" != endLine(std::string_view(text).substr(0, pos))) damaged(journal);
      ended = true;
    } else {
      size_t tab = line.find('\t');
      if (tab == std::string::npos) damaged(journal);
      std::string from = line.substr(0, tab), to = line.substr(tab + 1);
      // A journal naming any file a PACK does not put in place was not written by one.
      if (std::ranges::find(packed, to) == packed.end() || !from.starts_with(to) ||
          !File::temporaryPid(std::string_view(from).substr(to.size())))
        damaged(journal);
      for (const auto& named : names)
        if (named.second == to) damaged(journal);
      names.emplace_back(from.substr(to.size()), std::move(to));
    }
    pos = nl + 1;
  }
  if (!ended) damaged(journal);
  // As PACK writes it: the memo file's line (whenever the table has one), then the table's, both
  // with the suffix of one process.
  const std::string dir = File::directoryOf(tablePath);
  const bool hasMemo = std::any_of(packed.begin() + 1, packed.end(),
                                   [&](const std::string& memo) { return File::exists(dir + "/" + memo); });
  if (names.empty() || names.back().second != packed.front() || names.size() != (hasMemo ? 2u : 1u) ||
      names.front().first != names.back().first)
    damaged(journal);

  // Every file still to move is checked before the first rename: a journal whose files are not
  // what PACK wrote (a name taken by another file, a file cut short) moves nothing.
  // A source not there was renamed before the kill, and so was every one before it. (Listed, as
  // the journal is: a name's absence or presence a network client kept may be stale.)
  std::vector<std::pair<std::string, std::string>> moves;  // source, live
  for (const auto& [suffix, to] : names) {
    const std::string live = dir + "/" + to;
    const std::string source = File::replacementTarget(live) + suffix;
    if (!File::listed(source)) {
      if (!moves.empty()) damaged(journal);
      continue;
    }
    if (!isWholeReplacement(source, replacedBy(to, packed.front()))) damaged(journal);
    moves.emplace_back(source, live);
  }
  for (const auto& [source, live] : moves) File::putInPlace(source, live);
  SwapJournal(journal).end();
  return true;
}

}  // namespace rt::db
