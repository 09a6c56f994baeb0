// DBF header decoding and encoding; every length is checked against the file before use.
#include "runtime/db/dbf_header.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "runtime/core/error.h"

namespace rt::db {

namespace {

// Little-endian reads and writes of the header's integers, byte by byte, so the host's byte order
// and alignment play no part.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

// Every layout check below ends here: a Corrupt error for the "open" operation, naming the file
// and what was wrong.
[[noreturn]] void damaged(const std::string& file, const std::string& what) {
  throw Error(ErrorKind::Corrupt, "Corruption detected: " + what, "open", file);
}

}  // namespace

DbfHeader DbfHeader::decode(std::span<const uint8_t, kSize> b) {
  DbfHeader h;
  h.version = b[0];
  // Two-digit years: writers disagree on the base; below 80 is read as 2000 + YY.
  int yy = b[1];
  // For example, a stored 25 gives 2025, 95 gives 1995, and 124 (what encode() writes for 2024)
  // gives 2024.
  h.year = yy >= 100 ? 1900 + yy : (yy < 80 ? 2000 + yy : 1900 + yy);
  h.month = b[2];
  h.day = b[3];
  h.recCount = le32(&b[4]);
  h.headerLen = le16(&b[8]);
  h.recordLen = le16(&b[10]);
  h.flags = b[28];
  h.codePage = b[29];
  return h;
}

bool DbfHeader::setDateToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The date is local time through the POSIX localtime_r; returning false lets callers skip
  // writing a date that did not change.
  localtime_r(&now, &tm);
  if (year == tm.tm_year + 1900 && month == tm.tm_mon + 1 && day == tm.tm_mday) return false;
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
  return true;
}

void DbfHeader::encode(std::span<uint8_t, kSize> b) const {
  // Bytes this struct does not model (12 to 27, 30 and 31) come out zero, so callers that must
  // keep them copy only the bytes they own.
  std::fill(b.begin(), b.end(), uint8_t(0));
  b[0] = version;
  // Stored as year - 1900, so 2025 becomes 125; years outside 1900 to 2155 are clamped to the
  // byte's range.
  b[1] = uint8_t(std::clamp(year - 1900, 0, 255));
  b[2] = uint8_t(month);
  b[3] = uint8_t(day);
  put32(&b[4], recCount);
  put16(&b[8], headerLen);
  put16(&b[10], recordLen);
  b[28] = flags;
  b[29] = codePage;
}

FieldDescriptor FieldDescriptor::decode(std::span<const uint8_t, kSize> b) {
  FieldDescriptor f;
  size_t n = 0;
  while (n < 11 && b[n] != 0) ++n;
  f.name.assign(reinterpret_cast<const char*>(b.data()), n);
  while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
  for (auto& c : f.name) c = char(std::toupper(static_cast<unsigned char>(c)));
  f.type = char(std::toupper(b[11]));
  f.offset = le32(&b[12]);
  f.len = b[16];
  f.dec = b[17];
  f.fieldFlags = b[18];
  if (f.type == 'C' && f.dec != 0) {  // long character field: the decimals byte is the high byte
    // For example, a length byte of 16 with a decimals byte of 1 gives a width of 16 + 256 = 272.
    f.len += uint32_t(f.dec) << 8;
    f.dec = 0;
  }
  return f;
}

void FieldDescriptor::encode(std::span<uint8_t, kSize> b) const {
  std::fill(b.begin(), b.end(), uint8_t(0));
  // At most 10 name bytes are copied, so byte 10 stays NUL after the fill above.
  std::memcpy(b.data(), name.data(), std::min<size_t>(name.size(), 10));
  b[11] = uint8_t(type);
  put32(&b[12], offset);
  b[16] = uint8_t(len & 0xFF);
  // The inverse of decode(): a C field 300 wide stores 44 at byte 16 and 1 at byte 17.
  b[17] = type == 'C' ? uint8_t(len >> 8) : dec;
  b[18] = fieldFlags;
}

DbfLayout DbfLayout::decode(std::span<const uint8_t> region, uint64_t fileSize, const std::string& file) {
  if (region.size() < DbfHeader::kSize)
    throw Error(ErrorKind::Corrupt, "Corruption detected: file too short for a table header", "open", file)
        .because(ErrorCause::Truncated);
  DbfLayout layout;
  layout.header = DbfHeader::decode(region.first<DbfHeader::kSize>());
  const DbfHeader& h = layout.header;
  static constexpr uint8_t known[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83,
                                      0x8B, 0x8E, 0xCB, 0xE5, 0xF5, 0xFB};
  if (std::find(std::begin(known), std::end(known), h.version) == std::end(known))
    damaged(file, "unknown table version byte " + std::to_string(h.version));
  // The header must have room for at least the terminator after its 32 bytes, and must lie inside
  // both the file and the bytes that were read.
  if (h.headerLen < DbfHeader::kSize + 1 || h.headerLen > fileSize || h.headerLen > region.size())
    damaged(file, "header length " + std::to_string(h.headerLen) + " out of range");
  // A record needs the delete flag plus at least one byte of field data.
  if (h.recordLen < 2) damaged(file, "record length " + std::to_string(h.recordLen) + " out of range");
  if (h.month > 12 || h.day > 31) damaged(file, "invalid date of last update");

  size_t pos = DbfHeader::kSize;
  // Descriptors are read until the 0x0D terminator or the header's end; one that would cross the
  // header's end is refused rather than read partly.
  while (pos < h.headerLen && region[pos] != 0x0D) {
    if (pos + FieldDescriptor::kSize > h.headerLen)
      damaged(file, "field list runs past the header at offset " + std::to_string(pos));
    layout.fields.push_back(FieldDescriptor::decode(region.subspan(pos).first<FieldDescriptor::kSize>()));
    pos += FieldDescriptor::kSize;
  }
  if (layout.fields.empty()) damaged(file, "table has no fields");

  // Fields lie end to end after the delete flag; stored offsets are not trusted (writers differ).
  const bool stored = false;
  uint32_t next = 1;
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    auto& f = layout.fields[i];
    // The offset in these messages is where the field's descriptor lies in the header, 32 bytes
    // per field after the file header.
    if (f.len == 0) damaged(file, "field " + f.name + " has length 0 at offset " + std::to_string(32 + 32 * i));
    if (f.name.empty()) damaged(file, "field without a name at offset " + std::to_string(32 + 32 * i));
    // A block number is ten digits or four binary bytes; any other width would keep only a part.
    if (f.isMemo() && f.len != 10 && f.len != 4)
      damaged(file, "memo field " + f.name + " has length " + std::to_string(f.len) + " (10 or 4 expected) at offset " +
                        std::to_string(32 + 32 * i));
    // For example, fields 10 and 5 long get offsets 1 and 11, and next ends at 16, which must not
    // exceed the record length.
    if (!stored) f.offset = next;
    next += f.len;
    if (f.offset + f.len > h.recordLen)
      damaged(file, "field " + f.name + " lies outside the record length " + std::to_string(h.recordLen));
  }
  if (!stored && next > h.recordLen) damaged(file, "fields are longer than the record");
  // Computed in 64 bits, since a 32-bit count times a record length of up to 65535 can exceed 32
  // bits.
  uint64_t needed = uint64_t(h.headerLen) + uint64_t(h.recCount) * h.recordLen;
  // Cannot wrap: the header length was checked above to be at most the file size.
  const uint64_t body = fileSize - h.headerLen;
  // For example, header 98, record 50, count 10, file 499 bytes: body 401 leaves 1, so 8 records
  // are kept and 2 counted missing; a remainder of 20 instead is refused as truncated.
  if (needed > fileSize && body % h.recordLen <= 1) {
    layout.recordsMissing = h.recCount - uint32_t(body / h.recordLen);
    layout.header.recCount = uint32_t(body / h.recordLen);
  } else if (needed > fileSize)
    // A table cut inside a record: named as cut, as a file cut anywhere else is.
    throw Error(ErrorKind::Corrupt,
                "Corruption detected: file is truncated: " + std::to_string(h.recCount) + " records need " +
                    std::to_string(needed) + " bytes, the file has " + std::to_string(fileSize),
                "open", file)
        .because(ErrorCause::Truncated);
  return layout;
}

void DbfLayout::layOut() {
  uint32_t next = 1;
  for (auto& f : fields) {
    f.offset = next;
    next += f.len;
  }
  header.recordLen = uint16_t(next);
  // The header is 32 bytes, 32 per field and the terminator: three fields give 129, and 392 for a
  // Visual FoxPro table.
  size_t len = DbfHeader::kSize + FieldDescriptor::kSize * fields.size() + 1;
  if (header.isVisualFoxPro()) len += 263;
  header.headerLen = uint16_t(len);
}

std::vector<uint8_t> DbfLayout::encode() const {
  std::vector<uint8_t> out(header.headerLen, 0);
  header.encode(std::span<uint8_t, DbfHeader::kSize>(out.data(), DbfHeader::kSize));
  size_t pos = DbfHeader::kSize;
  for (auto& f : fields) {
    f.encode(std::span<uint8_t, FieldDescriptor::kSize>(out.data() + pos, FieldDescriptor::kSize));
    pos += FieldDescriptor::kSize;
  }
  // The terminator goes right after the last descriptor when the header has room; every byte after
  // it, such as the Visual FoxPro backlink, stays zero.
  if (pos < out.size()) out[pos] = 0x0D;
  return out;
}

}  // namespace rt::db
