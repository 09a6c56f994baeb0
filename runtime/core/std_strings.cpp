// String functions: trimming, case, substrings, search and replace, padding, classes, memo lines.
#include "runtime/core/std_strings.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/core/cp852.h"
#include "runtime/core/std_args.h"
#include "runtime/core/std_convert.h"
#include "runtime/core/std_dates.h"
#include "runtime/core/std_register.h"

namespace rt {
namespace {

using namespace stdargs;

// ltrim strips these six control and blank characters, while the text case of isEmptyValue only
// accepts blank, tab, CR and LF.
bool isLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// This byte followed by a newline counts as a soft line break in replaceBreaks and memoLines; a CR
// followed by a newline counts as a hard one.
constexpr char kSoftCr = char(141);

// SUBSTR's reading of start and count; returns the [begin, end) byte range.
std::pair<size_t, size_t> substrRange(size_t len, int64_t start, int64_t count, bool hasCount) {
  // Positions are 1-based, and the returned pair is 0-based. For example, with len 5, start -2 and
  // no count, start becomes 4 and end becomes 6, which gives the range [3,5), the last two bytes.
  int64_t n = int64_t(len);
  if (start == 0) start = 1;
  // A negative start that reaches past the beginning is clamped to 1. For example, -10 on length 5
  // gives max(-4,1) = 1.
  if (start < 0) start = std::max<int64_t>(n + start + 1, 1);
  // A start past the end gives an empty range at the end instead of an error.
  if (start > n) return {len, len};
  // A count of zero or less gives an empty range, and a count that runs past the end is capped at
  // n+1. For example, len 5, start 2 and count 10 give [1,5).
  int64_t end = hasCount ? (count <= 0 ? start : std::min(n + 1, start + count)) : n + 1;
  return {size_t(start - 1), size_t(end - 1)};
}

// The text PADx pads: strings as they are, numbers as STR() gives them without the leading
// blanks, dates as DTOC; nothing for any other value.
std::optional<std::string> padSource(const Value& v) {
  switch (v.type()) {
    case Type::Char: return v.str();
    case Type::Num: return ltrim(strOf(v));
    case Type::Date: return dtoc(v.date());
    default: return std::nullopt;
  }
}

// A value PADx cannot pad, or a width that is no positive number, gives an empty text; an empty
// fill text fills with CHR(0).
Value pad(const Args& a, const char* fn, int where /* 0 right, 1 left, 2 centre */) {
  // A missing or non-numeric width defaults to 0, so the result is an empty text.
  int64_t n = intArgOr(a, 1, 0);
  std::optional<std::string> source = padSource(a[0]);
  if (n <= 0 || !source) return Value::text("");
  const std::string& s = *source;
  // Only the first byte of the fill text is used. A fill that is not text pads with blanks.
  char fill = a[2].isChar() ? (a[2].str().empty() ? '\0' : a[2].str()[0]) : ' ';
  // The length check runs before any string of width w is built.
  checkLength(n, fn);
  size_t w = size_t(n);
  // A source at least as long as the width is cut to its first w bytes, whatever the alignment.
  if (s.size() >= w) return Value::text(s.substr(0, w));
  size_t missing = w - s.size();
  // For centring, the odd blank goes to the right. With width 6 and "abc", 3 are missing, so 1
  // goes left and 2 go right.
  size_t left = where == 0 ? 0 : where == 1 ? missing : missing / 2;
  return Value::text(std::string(left, fill) + s + std::string(missing - left, fill));
}

// Only the first byte is tested. A non-text or empty argument gives false rather than an error.
Value charClass(const Args& a, bool (*test)(unsigned char)) {
  if (!a[0].isChar() || a[0].str().empty()) return Value::logical(false);
  return Value::logical(test(static_cast<unsigned char>(a[0].str()[0])));
}

bool isEmptyValue(const Value& v) {
  switch (v.type()) {
    case Type::Nil: return true;
    case Type::Char:
      // An empty text also counts as empty, because all_of holds on an empty range.
      return std::all_of(v.str().begin(), v.str().end(),
                         [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    case Type::Num: return v.num() == 0;
    case Type::Date: return v.date() == 0;
    case Type::Logical: return !v.logical();
    case Type::Array: return v.arr().empty();
    case Type::Block: return false;
  }
  // This is reached only for a type value outside the listed cases.
  return false;
}

// Replaces occurrences `first` on of `find`, `count` of them (all for a negative count).
std::string strtran(const std::string& s, const std::string& find, const std::string& repl, int64_t first,
                    int64_t count) {
  // An empty search text, or one longer than s, returns s unchanged.
  if (find.empty() || find.size() > s.size()) return s;
  std::string out;
  size_t pos = 0;
  int64_t occurrence = 0, replaced = 0;
  while (true) {
    // The search resumes after the end of each match, so matches never overlap. For example, "aaa"
    // holds one "aa".
    size_t hit = s.find(find, pos);
    if (hit == std::string::npos) break;
    ++occurrence;
    out.append(s, pos, hit - pos);
    // Earlier occurrences are copied unchanged. With s "a-a-a", find "a", first 2 and count 1, the
    // result is "a-b-a".
    if (occurrence >= first && (count < 0 || replaced < count)) {
      out += repl;
      ++replaced;
    } else {
      out += find;
    }
    pos = hit + find.size();
  }
  out.append(s, pos, std::string::npos);
  return out;
}

std::string replaceBreaks(const std::string& s, const std::string& hard, const std::string& soft) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A lone CR, a lone LF, or a soft byte without a following LF is copied as it is.
    if (i + 1 < s.size() && s[i + 1] == '\n' && (s[i] == '\r' || s[i] == kSoftCr)) {
      out += s[i] == '\r' ? hard : soft;
      // This skips the LF, so each two-byte break becomes exactly one replacement.
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string rtrim(std::string_view s) { return std::string(trimTrailingBlanks(s)); }

std::string ltrim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && isLeadingSpace(s[b])) ++b;
  return std::string(s.substr(b));
}

// Leading whitespace goes first, then trailing blanks via rtrim.
std::string alltrim(std::string_view s) { return rtrim(ltrim(s)); }

std::vector<std::string> memoLines(std::string_view text, int width, int tabSize, bool wrap) {
  std::vector<std::string> lines;
  // A width or tab size below 1 is raised to 1, so every line can take at least one column.
  if (width < 1) width = 1;
  if (tabSize < 1) tabSize = 1;
  size_t pos = 0;
  // An empty text gives no lines. A break at the very end of the text adds no empty line after it.
  while (pos < text.size()) {
    std::string line;
    size_t i = pos;
    // These track the last blank seen on the current line: its last column within the line and its
    // byte position in the text.
    size_t lastBlankInLine = std::string::npos, lastBlankInText = 0;
    while (true) {
      if (i >= text.size()) {
        pos = i;
        break;
      }
      char c = text[i];
      // The two-byte break ends the line and is consumed, so it never appears in any line.
      if ((c == '\r' || c == kSoftCr) && i + 1 < text.size() && text[i + 1] == '\n') {
        pos = i + 2;
        break;
      }
      // A tab expands to the next tab stop. With tabSize 4 and 6 columns used, it becomes 2
      // blanks.
      std::string piece = c == '\t' ? std::string(size_t(tabSize - int(line.size()) % tabSize), ' ') : std::string(1, c);
      if (int(line.size() + piece.size()) > width) {
        // A blank that would overflow the line is dropped, and the next line starts after it.
        if (c == ' ') {  // the line is full exactly; the blank is the break
          pos = i + 1;
        } else if (wrap && lastBlankInLine != std::string::npos) {
          // The wrapped line keeps text up to and including its last blank. With width 5 and "ab
          // cdef", the first line is "ab " and the next starts at "cdef".
          line.resize(lastBlankInLine + 1);
          pos = lastBlankInText + 1;
        } else {
          // Without wrapping, or with no blank on the line, the line is cut hard and the current
          // character starts the next line.
          pos = i;
          // A single byte always fits in width >= 1, so only a tab can overflow an empty line.
          if (line.empty()) {  // a tab wider than the line: keep what fits
            line = piece.substr(0, size_t(width));
            pos = i + 1;
          }
        }
        break;
      }
      if (c == ' ' || c == '\t') {
        // For a tab, this points at the last blank of its expansion.
        lastBlankInLine = line.size() + piece.size() - 1;
        lastBlankInText = i;
      }
      line += piece;
      ++i;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace detail {

// Each entry maps a name to a lambda over the call's arguments. Functions using needStr or needInt
// enforce argument types through those helpers, while RIGHT, RAT, STUFF and MEMOTRAN return an
// empty text or 0 for wrong types.
void registerStringFunctions(Functions& f) {
  f.add("TRIM", [](Args& a) { return Value::text(rtrim(needStr(a, 0, "TRIM"))); });
  f.add("RTRIM", [](Args& a) { return Value::text(rtrim(needStr(a, 0, "RTRIM"))); });
  f.add("LTRIM", [](Args& a) { return Value::text(ltrim(needStr(a, 0, "LTRIM"))); });
  f.add("ALLTRIM", [](Args& a) { return Value::text(alltrim(needStr(a, 0, "ALLTRIM"))); });
  // Case mapping uses the CP852 tables, not the C locale.
  f.add("UPPER", [](Args& a) { return Value::text(upper852(needStr(a, 0, "UPPER"))); });
  f.add("LOWER", [](Args& a) { return Value::text(lower852(needStr(a, 0, "LOWER"))); });

  f.add("SUBSTR", [](Args& a) {
    const std::string& s = needStr(a, 0, "SUBSTR");
    int64_t start = needInt(a, 1, "SUBSTR");
    // A nil count means "to the end of the text".
    bool hasCount = !a[2].isNil();
    int64_t count = hasCount ? needInt(a, 2, "SUBSTR") : 0;
    auto [b, e] = substrRange(s.size(), start, count, hasCount);
    return Value::text(s.substr(b, e - b));
  });
  f.add("LEFT", [](Args& a) {
    const std::string& s = needStr(a, 0, "LEFT");
    int64_t n = needInt(a, 1, "LEFT");
    return Value::text(n <= 0 ? std::string() : s.substr(0, size_t(std::min<int64_t>(n, int64_t(s.size())))));
  });
  f.add("RIGHT", [](Args& a) {
    if (!a[0].isChar() || !a[1].isNum()) return Value::text("");
    const std::string& s = a[0].str();
    int64_t n = truncToInt(a[1].num());
    if (n <= 0) return Value::text("");
    size_t k = size_t(std::min<int64_t>(n, int64_t(s.size())));
    return Value::text(s.substr(s.size() - k));
  });
  f.add("LEN", [](Args& a) {
    if (a[0].isChar()) return integer(int64_t(a[0].str().size()));
    if (a[0].isArray()) return integer(int64_t(a[0].arr().size()));
    argumentError("LEN");
  });
  f.add("AT", [](Args& a) {
    const std::string& needle = needStr(a, 0, "AT");
    const std::string& hay = needStr(a, 1, "AT");
    // An empty needle gives 0. Otherwise the result is the 1-based position, or 0 when there is no
    // match.
    size_t p = needle.empty() ? std::string::npos : hay.find(needle);
    return integer(p == std::string::npos ? 0 : int64_t(p) + 1);
  });
  f.add("RAT", [](Args& a) {
    if (!a[0].isChar() || !a[1].isChar()) return integer(0);
    const std::string& needle = a[0].str();
    const std::string& hay = a[1].str();
    // This finds the last occurrence, 1-based, with 0 for an empty needle or no match.
    size_t p = needle.empty() ? std::string::npos : hay.rfind(needle);
    return integer(p == std::string::npos ? 0 : int64_t(p) + 1);
  });
  f.add("STUFF", [](Args& a) {
    // Both texts and both numbers, or an empty text.
    if (!a[0].isChar() || !a[1].isNum() || !a[2].isNum() || !a[3].isChar()) return Value::text("");
    std::string s = a[0].str();
    int64_t start = truncToInt(a[1].num());
    int64_t del = truncToInt(a[2].num());
    const std::string& ins = a[3].str();
    int64_t n = int64_t(s.size());
    // For example, "abcdef" with start 3, delete 2 and "XY" gives "abXYef".
    if (start == 0) start = 1;
    // A negative start or one past the end appends the insertion.
    if (start < 0 || start > n) start = n + 1;
    // A negative delete count, or one running past the end, deletes to the end of the text.
    if (del < 0 || start - 1 + del > n) del = n - (start - 1);
    s.replace(size_t(start - 1), size_t(del), ins);
    return Value::text(std::move(s));
  });
  f.add("STRTRAN", [](Args& a) {
    const std::string& s = needStr(a, 0, "STRTRAN");
    const std::string& find = needStr(a, 1, "STRTRAN");
    // A replacement that is not text deletes the matches.
    std::string repl = a[2].isChar() ? a[2].str() : std::string();
    // A start or count that is no number takes its default; a start or count of 0 gives an empty
    // text, a negative start replaces nothing, a negative count replaces every occurrence.
    int64_t first = intArgOr(a, 3, 1);
    int64_t count = intArgOr(a, 4, -1);
    if (first == 0 || count == 0) return Value::text("");
    if (first < 0) return Value::text(s);
    return Value::text(strtran(s, find, repl, first, count));
  });
  f.add("SPACE", [](Args& a) {
    int64_t n = needInt(a, 0, "SPACE");
    checkLength(n, "SPACE");
    // A negative count gives an empty text.
    return Value::text(std::string(size_t(std::max<int64_t>(n, 0)), ' '));
  });
  f.add("REPLICATE", [](Args& a) {
    const std::string& s = needStr(a, 0, "REPLICATE");
    int64_t n = needInt(a, 1, "REPLICATE");
    std::string out;
    if (n > 0) {
      // Dividing instead of multiplying keeps the size test from overflowing. Passing a length
      // over the limit makes checkLength raise its error.
      if (!s.empty() && n > kMaxTextLength / int64_t(s.size())) checkLength(kMaxTextLength + 1, "REPLICATE");
      out.reserve(s.size() * size_t(n));
      for (int64_t i = 0; i < n; ++i) out += s;
    }
    return Value::text(std::move(out));
  });
  f.add("PADR", [](Args& a) { return pad(a, "PADR", 0); });
  // PAD aligns like PADR.
  f.add("PAD", [](Args& a) { return pad(a, "PAD", 0); });
  f.add("PADL", [](Args& a) { return pad(a, "PADL", 1); });
  f.add("PADC", [](Args& a) { return pad(a, "PADC", 2); });
  f.add("EMPTY", [](Args& a) { return Value::logical(isEmptyValue(a[0])); });
  f.add("ISALPHA", [](Args& a) { return charClass(a, isAlpha852); });
  f.add("ISUPPER", [](Args& a) { return charClass(a, isUpper852); });
  f.add("ISLOWER", [](Args& a) { return charClass(a, isLower852); });
  // Only the ASCII digits count, unlike the other classes, which use CP852.
  f.add("ISDIGIT", [](Args& a) { return charClass(a, [](unsigned char c) { return c >= '0' && c <= '9'; }); });
  f.add("CHR", [](Args& a) {
    int64_t n = needInt(a, 0, "CHR");
    // The double modulo maps any integer to 0..255. For example, -1 gives 255 and 257 gives 1.
    return Value::text(std::string(1, char(((n % 256) + 256) % 256)));
  });
  f.add("ASC", [](Args& a) {
    const std::string& s = needStr(a, 0, "ASC");
    return integer(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
  });
  f.add("DESCEND", [](Args& a) {
    const Value& v = a[0];
    switch (v.type()) {
      case Type::Char: {
        std::string s = v.str();
        // Each byte becomes (256 - b) mod 256, so 65 becomes 191 and 0 stays 0.
        for (char& c : s) c = char((256 - static_cast<unsigned char>(c)) & 0xFF);
        return Value::text(std::move(s));
      }
      case Type::Num: return Value::number(-v.num(), v.decimals());
      // A date comes back as a number, not a date.
      case Type::Date: return integer(5231808 - int64_t(v.date()));
      case Type::Logical: return Value::logical(!v.logical());
      // Any other type gives a default Value.
      default: return Value();
    }
  });
  f.add("MLCOUNT", [](Args& a) {
    const std::string& s = needStr(a, 0, "MLCOUNT");
    // The defaults are width 79, tab size 4, and wrapping on.
    auto lines = memoLines(s, int(optInt(a, 1, 79, "MLCOUNT")), int(optInt(a, 2, 4, "MLCOUNT")),
                           a[3].logicalOr(true));
    return integer(int64_t(lines.size()));
  });
  f.add("MEMOLINE", [](Args& a) {
    const std::string& s = needStr(a, 0, "MEMOLINE");
    int width = int(optInt(a, 1, 79, "MEMOLINE"));
    int64_t n = optInt(a, 2, 1, "MEMOLINE");
    auto lines = memoLines(s, width, int(optInt(a, 3, 4, "MEMOLINE")), a[4].logicalOr(true));
    // A line number outside 1..count gives an empty text, not a padded one.
    if (n < 1 || n > int64_t(lines.size())) return Value::text("");
    std::string line = lines[size_t(n - 1)];
    // Lines are padded with blanks to the full width.
    if (int(line.size()) < width) line.append(size_t(width) - line.size(), ' ');
    return Value::text(std::move(line));
  });
  f.add("MEMOTRAN", [](Args& a) {
    if (!a[0].isChar()) return Value::text("");
    // Each break becomes the first character of its replacement (CHR(0) for an empty one).
    auto firstOf = [](const Value& v, char dflt) {
      return std::string(1, v.isChar() ? (v.str().empty() ? '\0' : v.str()[0]) : dflt);
    };
    return Value::text(replaceBreaks(a[0].str(), firstOf(a[1], ';'), firstOf(a[2], ' ')));
  });
  f.add("HARDCR", [](Args& a) {
    if (!a[0].isChar()) return Value::text("");
    // Both kinds of break become CR LF, so soft breaks are turned into hard ones.
    return Value::text(replaceBreaks(a[0].str(), "\r\n", "\r\n"));
  });
}

}  // namespace detail
}  // namespace rt
