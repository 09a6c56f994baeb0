// Opening the company list and turning company names into directories.
#include "patch/company_list.h"

#include "console/file_utils.h"
#include "patch/backup_journal_line.h"
#include "patch/messages.h"
#include "runtime/db/work_areas.h"
#include "runtime/core/file_names.h"
#include "runtime/core/functions.h"

namespace patch {

namespace {

rt::Value call(const char* name, std::vector<rt::Value> args = {}) {
  return rt::functions().call(name, std::move(args));
}

int areaOf(const char* alias) {
  rt::Value n = call("SELECT", {rt::Value::text(alias)});
  return n.isNum() ? int(n.num()) : 0;
}

}  // namespace

CompanyList::CompanyList(const std::string& root) {
  std::string file = root + kCompanyListFile;
  // Without the file, state_ keeps its default Missing and no area is opened.
  if (!rt::fileExists(file)) return;
  // The area selected before opening; it is selected again once the names are read, so the
  // caller's current area does not change.
  int previous = int(call("SELECT").num());
  // Opens the list in a new area (first argument true) under kCompanyAlias, not shared and not
  // read-only.
  call("DBUSEAREA", {rt::Value::logical(true), rt::Value(), rt::Value::text(file),
                     rt::Value::text(kCompanyAlias), rt::Value::logical(false),
                     rt::Value::logical(false)});
  // No area under the alias means the open failed; NETERR tells a lock held by another program
  // from any other failure.
  if (areaOf(kCompanyAlias) == 0) {
    if (truthOf(call("NETERR"))) {
      state_ = State::Busy;
      std::vector<std::string> lines = withPath("Lista firm ", file);
      lines.push_back("jest uzywana przez inny program !");
      lines.push_back("Zamknij programy systemu i uruchom uzupelnienie ponownie.");
      warn(lines);
    } else {
      state_ = State::NotOpened;
    }
    return;
  }
  state_ = State::Open;
  // The names are read in the list's own work area; the selected area stays what it was.
  call("DBGOTOP");
  // FIELDPOS gives 0 when the table has no such field; every record then yields "".
  rt::Value pos = call("FIELDPOS", {rt::Value::text("PRZEDS")});
  while (!call("EOF").logical()) {
    rt::Value v = pos.isNum() && pos.num() > 0 ? call("FIELDGET", {pos}) : rt::Value::text("");
    // A non-character value is kept as "", so names_ holds one entry per visible record.
    names_.push_back(v.isChar() ? v.str() : std::string());
    call("DBSKIP");
  }
  call("DBSELECTAREA", {rt::Value::number(previous)});
}

CompanyList::~CompanyList() { close(); }

std::optional<std::string> CompanyList::badName(const std::string& root, bool needDirectories) const {
  for (const std::string& name : names_) {
    if (blankCompany(name)) continue;
    std::optional<std::string> dir = companyDirectory(name);
    if (!dir || (needDirectories && !con::ISDIR(root + *dir))) return name;
  }
  return std::nullopt;
}

namespace {

// Looked up by alias in the work-area table, so walking the list never changes the selected area;
// null once the list is closed.
rt::db::WorkArea* listArea() { return rt::db::workAreas().byAlias(kCompanyAlias); }

}  // namespace

void CompanyList::first() {
  if (rt::db::WorkArea* a = listArea()) a->goTop();
}

// With no area the walk counts as ended, so a first/atEnd/next loop does nothing.
bool CompanyList::atEnd() {
  rt::db::WorkArea* a = listArea();
  return !a || a->eof();
}

std::string CompanyList::current() {
  rt::db::WorkArea* a = listArea();
  if (!a) return {};
  int pos = a->fieldIndex("PRZEDS");
  if (pos < 0) return {};
  rt::Value v = a->get(size_t(pos));
  return v.isChar() ? v.str() : std::string();
}

void CompanyList::next() {
  if (rt::db::WorkArea* a = listArea()) a->skip(1);
}

void CompanyList::close() {
  // The state becomes Missing before any closing, so a later call (such as the destructor's) does
  // nothing, even when this one throws.
  if (state_ != State::Open) return;
  state_ = State::Missing;
  try {
    int n = areaOf(kCompanyAlias);
    if (n == 0) return;
    int previous = int(call("SELECT").num());
    // DBCLOSEAREA closes the selected area, so the list's area is selected first and the previous
    // one selected again unless it was the list itself.
    call("DBSELECTAREA", {rt::Value::number(n)});
    call("DBCLOSEAREA");
    if (previous != n) call("DBSELECTAREA", {rt::Value::number(previous)});
  } catch (const rt::Error&) {
    // closing in a destructor must not throw; the area is gone or was closed by the script
  }
}

bool blankCompany(const std::string& name) {
  // An empty name also counts as blank.
  return name.find_first_not_of(' ') == std::string::npos;
}

std::optional<std::string> companyDirectory(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos || name.find("..") != std::string::npos)
    return std::nullopt;
  // The installer's journal names the files of a company by their full names.
  if (!BackupJournalLine::canName(name)) return std::nullopt;
  // Blanks, trailing ones at full width included, become "_": "AB C  " gives "PRZEDS\AB_C__\".
  std::string dir = name;
  for (char& c : dir)
    if (c == ' ') c = '_';
  return "PRZEDS\\" + dir + "\\";
}

void warnBadCompany(const std::string& name) {
  // The message depends on whether the name itself is refused or only its directory is missing.
  std::optional<std::string> dir = companyDirectory(name);
  if (!dir)
    warn({"Niedozwolona nazwa firmy w " + std::string(kCompanyListFile) + ":", controlBytesShown(name),
          "Uzupelnienie zostalo przerwane."});
  else
    warn({"Brak katalogu firmy " + name + ":", *dir, "Uzupelnienie zostalo przerwane."});
}

}  // namespace patch
