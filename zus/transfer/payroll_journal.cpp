// The journal of one payroll call: its file, its text, and the test seam of the steps.
#include "zus/transfer/payroll_journal.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/db/file.h"
#include "zus/shell/employee_journal.h"

namespace zus {
namespace {

constexpr uint64_t kMaxJournalBytes = 4096;
constexpr const char* kPending = "ZAMIAR";
constexpr const char* kPendingForResend = "ZWROT";
constexpr const char* kSettled = "ROZLICZONE";  // written by former versions over the first line
constexpr const char* kEnd = "KONIEC ";
constexpr const char* kMore = "DALEJ ";  // the end of a call that other calls follow in the journal
constexpr size_t kChecksumDigits = 8;

PayrollStepHook& stepHook() {
  static PayrollStepHook hook;
  return hook;
}

[[noreturn]] void damaged(const std::string& path) {
  throw rt::Error(rt::ErrorKind::Corrupt, "Corruption detected: the journal of a transfer to payroll is damaged",
                  "open", path);
}

std::string valueText(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "-"; }

std::string numberText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string marksLine(const NotedMarks& m) {
  return std::string(m.place ? "T" : "F") + "\t" + m.kind + "\t" + m.arrearsMark + "\t" + numberText(m.amount) + "\t" +
         numberText(m.days);
}

// --- the forms of the fields: whole, and as the beginning of a field cut off while written ---

bool digitsFrom(const std::string& s, size_t i) {
  return std::all_of(s.begin() + long(i), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}
bool wholeNumber(const std::string& s) {
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  return s.size() > i && s.size() - i <= 15 && digitsFrom(s, i);
}
bool wholeNumberStart(const std::string& s) {
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  return s.size() - i <= 15 && digitsFrom(s, i);
}
bool positiveNumber(const std::string& s) {
  if (s.empty() || s.size() > 10 || !digitsFrom(s, 0)) return false;
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  return v > 0 && v <= UINT32_MAX;
}
bool positiveNumberStart(const std::string& s) { return s.size() <= 10 && digitsFrom(s, 0); }
bool itemValue(const std::string& s) { return s == "-" || wholeNumber(s); }
bool oneOfStart(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (std::string(w).rfind(s, 0) == 0) return true;
  return false;
}
bool oneOf(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (s == w) return true;
  return false;
}
// "%.2f": digits, a point and two decimals; `whole` false accepts a beginning of one.
bool twoDecimals(const std::string& s, bool whole) {
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  size_t point = s.find('.', i);
  if (point == std::string::npos) return !whole && s.size() - i <= 15 && digitsFrom(s, i);
  size_t decimals = s.size() - point - 1;
  return point > i && point - i <= 15 && digitsFrom(s.substr(0, point), i) && digitsFrom(s, point + 1) &&
         (whole ? decimals == 2 : decimals <= 2);
}
// DTOS: eight digits, or eight blanks for an empty date.
bool dateText(const std::string& s, bool whole) {
  if (whole ? s.size() != 8 : s.size() > 8) return false;
  return digitsFrom(s, 0) || s.find_first_not_of(' ') == std::string::npos;
}
// The word an end line begins with ("" when neither).
std::string endWord(const std::string& s) {
  for (const char* w : {kEnd, kMore})
    if (s.rfind(w, 0) == 0) return w;
  return "";
}
bool endLine(const std::string& s, bool whole) {
  const std::string end = endWord(s);
  if (end.empty() || s.size() == end.size())
    return !whole && (std::string(kEnd).rfind(s, 0) == 0 || std::string(kMore).rfind(s, 0) == 0);
  if (s.size() > end.size() + kChecksumDigits) return false;
  if (whole && s.size() != end.size() + kChecksumDigits) return false;
  return std::all_of(s.begin() + long(end.size()), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

using FieldCheck = bool (*)(const std::string&, bool whole);
bool anyText(const std::string&, bool) { return true; }
bool recordNumber(const std::string& s, bool whole) { return whole ? positiveNumber(s) : positiveNumberStart(s); }
bool routineName(const std::string& s, bool whole) {
  return whole ? oneOf(s, {"SAV_SKL", "DEL_SKL"}) : oneOfStart(s, {"SAV_SKL", "DEL_SKL"});
}
bool change(const std::string& s, bool whole) { return whole ? wholeNumber(s) : wholeNumberStart(s); }
bool value(const std::string& s, bool whole) { return whole ? itemValue(s) : s == "-" || wholeNumberStart(s); }
bool flag(const std::string& s, bool whole) { return whole ? oneOf(s, {"T", "F"}) : oneOfStart(s, {"T", "F"}); }

const std::vector<FieldCheck> kCallLine{anyText, recordNumber, routineName, anyText, change, value, value};
const std::vector<FieldCheck> kMarksLine{flag, anyText, anyText, twoDecimals, twoDecimals};
const std::vector<FieldCheck> kBenefitLine{anyText, dateText, dateText, dateText};

// Whether line `n` (from 0) has the form the writer gives it; `whole` false: whether it is a
// beginning of such a line.
bool lineForm(size_t n, const std::string& line, bool whole) {
  if (n == 0)
    return whole ? oneOf(line, {kPending, kPendingForResend}) : oneOfStart(line, {kPending, kPendingForResend});
  if (n == 5) return endLine(line, whole);
  const std::vector<FieldCheck>& checks = n == 1 ? kCallLine : n == 4 ? kBenefitLine : kMarksLine;
  std::vector<std::string> fields = splitJournalText(line, '\t');
  if (whole ? fields.size() != checks.size() : fields.size() > checks.size()) return false;
  for (size_t i = 0; i < fields.size(); ++i)
    if (!checks[i](fields[i], whole || i + 1 < fields.size())) return false;
  return true;
}
constexpr size_t kLines = 6;

// Whether the first `calls` whole calls of the journal's lines all end with `word`.
bool wholeCallsEnd(const std::vector<std::string>& lines, size_t calls, const char* word) {
  for (size_t c = 0; c < calls; ++c)
    if (endWord(lines[c * kLines + kLines - 1]) != word) return false;
  return true;
}

std::optional<int64_t> parsedValue(const std::string& s) {
  if (s == "-") return std::nullopt;
  return std::strtoll(s.c_str(), nullptr, 10);
}

NotedMarks parsedMarks(const std::string& line) {
  std::vector<std::string> f = splitJournalText(line, '\t');
  NotedMarks m;
  m.place = f[0] == "T";
  m.kind = f[1];
  m.arrearsMark = f[2];
  m.amount = std::strtod(f[3].c_str(), nullptr);
  m.days = std::strtod(f[4].c_str(), nullptr);
  return m;
}

}  // namespace

std::string PayrollJournal::pathFor(const std::string& dir, const std::string& nr) {
  return employeeJournalPath(dir, "PRZEKAZ_", nr);
}

std::optional<std::string> PayrollJournal::employeeOf(const std::string& fileName) {
  const std::string head = "PRZEKAZ_", tail = ".JRN";
  if (fileName.size() < head.size() + tail.size() || fileName.compare(0, head.size(), head) != 0 ||
      fileName.compare(fileName.size() - tail.size(), tail.size(), tail) != 0)
    return std::nullopt;
  std::string hex = fileName.substr(head.size(), fileName.size() - head.size() - tail.size());
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::string nr;
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    std::string pair = hex.substr(i, 2);
    long c = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return std::nullopt;
    nr += char(c);
  }
  return nr;
}

namespace {
// The text of one call, its last line beginning with `end`.
std::string callText(const std::string& path, const PayrollIntent& i, const char* end) {
  for (const std::string* s : {&i.nr, &i.routine, &i.item, &i.marks.kind, &i.marks.arrearsMark, &i.previous.kind,
                               &i.previous.arrearsMark, &i.benefit.kind})
    if (!plainJournalField(*s))
      throw rt::Error(rt::ErrorKind::Argument, "a value of the payroll call does not fit its journal", "write", path);
  std::string text = std::string(i.forResend ? kPendingForResend : kPending) + "\n" + i.nr + "\t" +
                     std::to_string(i.recno) + "\t" + i.routine + "\t" + i.item + "\t" + std::to_string(i.change) +
                     "\t" + valueText(i.before) + "\t" + valueText(i.after) + "\n" + marksLine(i.marks) + "\n" +
                     marksLine(i.previous) + "\n" + i.benefit.kind + "\t" + i.benefit.from + "\t" + i.benefit.to +
                     "\t" + i.benefit.paid + "\n";
  text += std::string(end) + journalChecksum(text) + "\n";
  // The reader takes only what has the writer's form: a field out of it would pass for damage.
  size_t n = 0;
  for (size_t pos = 0, nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
    if (!lineForm(n++, text.substr(pos, nl - pos), true))
      throw rt::Error(rt::ErrorKind::Argument, "a value of the payroll call does not fit its journal", "write", path);
  return text;
}

}  // namespace

std::string PayrollJournal::textOf(const std::string& path, const PayrollIntent& i) {
  return callText(path, i, kEnd);
}

std::string PayrollJournal::textOf(const std::string& path, const std::vector<PayrollIntent>& calls) {
  // Each call but the last says that more follow: a text cut off after whole calls is then no
  // whole journal.
  std::string text;
  for (size_t c = 0; c < calls.size(); ++c) text += callText(path, calls[c], c + 1 < calls.size() ? kMore : kEnd);
  return text;
}

void PayrollJournal::write(const std::string& path, const PayrollIntent& i) {
  write(path, std::vector<PayrollIntent>{i});
}

void PayrollJournal::write(const std::string& path, const std::vector<PayrollIntent>& calls) {
  const std::string text = textOf(path, calls);
  // A new file, never the old one written over: a write cut off by a power cut leaves a true
  // beginning of this text, not a mixture with the journal of an earlier call. (Emptying the old
  // file instead would make the file system write it out at once, a disk sync per call.)
  rt::db::File::remove(path);
  rt::db::File f = rt::db::File::create(path);
  f.writeExact(0, text.data(), text.size());
  f.sync();
  rt::db::File::syncDirectoryOf(path);
}

void PayrollJournal::clear(const std::string& path) { rt::db::File::remove(path); }

void PayrollJournal::removeIfClear(const std::string& path) {
  try {
    if (!read(path)) rt::db::File::removeQuietly(path);
  } catch (const rt::Error&) {
    // A damaged journal stays for the next run to report.
  }
}

namespace {
std::optional<PayrollIntent> firstOf(std::vector<PayrollIntent> calls) {
  if (calls.empty()) return std::nullopt;
  return std::move(calls.front());
}
}  // namespace

std::optional<PayrollIntent> PayrollJournal::read(const std::string& path) { return firstOf(readAll(path)); }

std::optional<PayrollIntent> PayrollJournal::read(const rt::db::File& f) { return firstOf(readAll(f)); }

std::vector<PayrollIntent> PayrollJournal::readAll(const std::string& path) {
  std::optional<rt::db::File> opened;
  try {
    opened.emplace(rt::db::File::open(path, rt::db::File::Access::ReadOnly));
  } catch (const rt::Error& e) {
    // No journal, or one its writer removed since the caller looked: nothing pending.
    if (e.kind() == rt::ErrorKind::Open && e.osCode() == ENOENT) return {};
    throw;
  }
  return readAll(*opened);
}

std::vector<PayrollIntent> PayrollJournal::readAll(const rt::db::File& f) {
  const std::string& path = f.path();
  if (f.size() > kMaxJournalBytes) damaged(path);
  std::string text(size_t(f.size()), '\0');
  f.readExact(0, text.data(), text.size());
  // Made and not written yet: its calls never started.
  if (text.find_first_not_of('\0') == std::string::npos) return {};
  // A run's journal fills its slot up with zero bytes after a whole text, written at once.
  const size_t end = text.find_last_not_of('\0') + 1;
  const bool padded = end < text.size();
  text.erase(end);

  // The whole lines, and what follows the last line end.
  std::vector<std::string> lines = splitJournalText(text, '\n');
  const std::string rest = lines.back();
  lines.pop_back();
  if (!lines.empty() && lines[0] == kSettled) return {};
  for (size_t n = 0; n < lines.size(); ++n)
    if (!lineForm(n % kLines, lines[n], true)) damaged(path);
  const size_t whole = lines.size() / kLines;
  // Whether the first `calls` whole calls carry their checksums.
  auto checksumsHold = [&](size_t calls) {
    size_t callStart = 0;
    for (size_t c = 0; c < calls; ++c) {
      const std::string* l = &lines[c * kLines];
      size_t body = 0;
      for (size_t n = 0; n + 1 < kLines; ++n) body += l[n].size() + 1;
      if (l[kLines - 1] != endWord(l[kLines - 1]) + journalChecksum(text.substr(callStart, body))) return false;
      callStart += body + l[kLines - 1].size() + 1;
    }
    return true;
  };
  const bool moreToCome = whole > 0 && endWord(lines[whole * kLines - 1]) == kMore;
  if (lines.size() % kLines != 0 || !rest.empty() || moreToCome) {
    // A true beginning of a journal: the write of all its calls was cut off, so none of them
    // started. Cut inside a call's last line, the digits there begin the checksum of its lines.
    size_t callStart = 0;
    for (size_t n = 0; n < whole * kLines; ++n) callStart += lines[n].size() + 1;
    const size_t cutLines = lines.size() % kLines;
    const std::string word = endWord(rest);
    const bool endCut = cutLines == kLines - 1 && !word.empty() && rest.size() > word.size();
    const std::string cutCall = text.substr(callStart, text.size() - rest.size() - callStart);
    if (!padded && lineForm(cutLines, rest, false) &&
        (!endCut || journalChecksum(cutCall).starts_with(rest.substr(word.size()))) &&
        wholeCallsEnd(lines, whole, kMore) && checksumsHold(whole))
      return {};
    damaged(path);
  }
  if (!wholeCallsEnd(lines, whole - 1, kMore) || !checksumsHold(whole)) damaged(path);

  std::vector<PayrollIntent> calls;
  for (size_t c = 0; c < whole; ++c) {
    const std::string* l = &lines[c * kLines];
    std::vector<std::string> call = splitJournalText(l[1], '\t'), benefit = splitJournalText(l[4], '\t');
    PayrollIntent i;
    i.nr = call[0];
    i.recno = uint32_t(std::strtoul(call[1].c_str(), nullptr, 10));
    i.routine = call[2];
    i.forResend = l[0] == kPendingForResend;
    i.item = call[3];
    i.change = std::strtoll(call[4].c_str(), nullptr, 10);
    i.before = parsedValue(call[5]);
    i.after = parsedValue(call[6]);
    i.marks = parsedMarks(l[2]);
    i.previous = parsedMarks(l[3]);
    i.benefit = {benefit[0], benefit[1], benefit[2], benefit[3]};
    calls.push_back(std::move(i));
  }
  return calls;
}

void setPayrollStepHook(PayrollStepHook hook) { stepHook() = std::move(hook); }

void payrollStepReached(const char* step) {
  if (stepHook()) stepHook()(step);
}

}  // namespace zus
