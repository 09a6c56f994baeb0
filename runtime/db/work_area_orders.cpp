// WorkArea: orders across bags, key recipes and key values (those of a write asked for by the
// area's TableIndexes, TagKeys), tag creation, reindex.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "runtime/core/context.h"
#include "runtime/core/error.h"
#include "runtime/core/names.h"
#include "runtime/db/cdx_keys.h"
#include "runtime/db/field_codec.h"
#include "runtime/db/damage_notice.h"
#include "runtime/db/work_area.h"
#include "runtime/db/work_areas.h"

namespace rt::db {

namespace {

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return a == b;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

template <class F>
static auto inArea(WorkAreas& w, int n, F&& body) -> decltype(body()) {
  return w.withSelected(n, std::forward<F>(body));
}

// An error raised while a tag's key or FOR expression is evaluated names the bag whose keys were
// being made, so that the user is told which index file to look at.
template <class F>
static auto namingBag(const OpenTag& t, F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const Error& e) {
    if (!t.bag || !e.file().empty()) throw;
    throw Error(e.kind(), e.description(), e.operation(), t.bag->path(), e.osCode(), e.canRetry()).because(e.cause());
  }
}

// In the table's letter case; an existing file in the other case is taken as it is.
std::string structuralBagPath(const std::string& table) {
  const std::string base = File::withoutExtension(table);
  const size_t dot = base.size();
  bool upperCase = dot + 1 < table.size() && std::isupper(static_cast<unsigned char>(table[dot + 1]));
  std::string a = base + (upperCase ? ".CDX" : ".cdx"), b = base + (upperCase ? ".cdx" : ".CDX");
  if (exists(a)) return a;
  if (exists(b)) return b;
  return a;
}

// --- key recipes ---

KeyRecipe WorkArea::recipeFor(const std::string& keyText) {
  KeyRecipe r;
  // Simple keys: fields of this table (C fields, DTOS of D fields) joined by '+', or a single N
  // or D field. Anything else is evaluated as an expression.
  std::string text = upperName(keyText);
  std::vector<std::string> parts;
  size_t start = 0;
  int depth = 0;
  bool simple = true;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '[')) simple = false;
    if (i < text.size() && text[i] == '(') ++depth;
    if (i < text.size() && text[i] == ')') --depth;
    if (i == text.size() || (text[i] == '+' && depth == 0)) {
      parts.push_back(trim(std::string_view(text).substr(start, i - start)));
      start = i + 1;
    }
  }
  auto fieldOf = [&](std::string name) -> int {
    name = trim(name);
    size_t arrow = name.find("->");
    if (arrow != std::string::npos) {
      std::string a = trim(name.substr(0, arrow));
      if (a != upperName(alias_) && a != "FIELD" && a != "_FIELD") return -1;
      name = trim(name.substr(arrow + 2));
    }
    for (char c : name)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return -1;
    return table_->fieldIndex(name);
  };
  if (simple && !parts.empty()) {
    if (parts.size() == 1) {
      int f = fieldOf(parts[0]);
      if (f >= 0) {
        const FieldDescriptor& fd = table_->field(size_t(f));
        if (fd.type == 'N' || fd.type == 'F') {
          r.kind = KeyRecipe::Kind::NumField;
          r.field = size_t(f);
          return r;
        }
        if (fd.type == 'D') {
          r.kind = KeyRecipe::Kind::DateField;
          r.field = size_t(f);
          return r;
        }
      }
    }
    for (auto& p : parts) {
      int f = -1;
      bool dtos = false;
      if (p.rfind("DTOS", 0) == 0) {
        std::string rest = trim(p.substr(4));
        if (rest.size() >= 2 && rest.front() == '(' && rest.back() == ')') {
          f = fieldOf(rest.substr(1, rest.size() - 2));
          dtos = true;
        }
      } else {
        f = fieldOf(p);
      }
      if (f < 0) {
        simple = false;
        break;
      }
      const FieldDescriptor& fd = table_->field(size_t(f));
      if ((dtos && fd.type != 'D') || (!dtos && fd.type != 'C')) {
        simple = false;
        break;
      }
      r.pieces.push_back({fd.offset, fd.len});
    }
    if (simple) {
      r.kind = KeyRecipe::Kind::Bytes;
      return r;
    }
  }
  r.pieces.clear();
  r.kind = KeyRecipe::Kind::Expression;
  r.expr = compile(keyText);
  return r;
}

std::string WorkArea::encodeValue(const Value& v, const TagInfo& info, bool prefix) const {
  switch (info.type) {
    case KeyType::Char: {
      if (!v.isChar()) throw Error(ErrorKind::Argument, "Data type error", "key", table_->path());
      if (prefix) return v.str().substr(0, size_t(info.keyLen));
      return encodeCharKey(v.str(), info.keyLen);
    }
    case KeyType::Num:
      if (!v.isNum()) throw Error(ErrorKind::Argument, "Data type error", "key", table_->path());
      return encodeNumKey(v.num());
    case KeyType::Date:
      if (!v.isDate()) throw Error(ErrorKind::Argument, "Data type error", "key", table_->path());
      return encodeDateKey(v.date());
    case KeyType::Logical:
      if (!v.isLogical()) throw Error(ErrorKind::Argument, "Data type error", "key", table_->path());
      return encodeLogicalKey(v.logical());
  }
  return {};
}

std::string WorkArea::makeKey(OpenTag& t) {
  const TagInfo& info = t.info();
  const uint8_t* rec = table_->recordBytes();
  switch (t.key.kind) {
    case KeyRecipe::Kind::Bytes: {
      std::string k;
      k.reserve(size_t(info.keyLen));
      for (auto& p : t.key.pieces) k.append(reinterpret_cast<const char*>(rec) + p.offset, p.len);
      k.resize(size_t(info.keyLen), ' ');
      return k;
    }
    case KeyRecipe::Kind::NumField:
      return encodeNumKey(readFieldValue(table_->field(t.key.field), rec).num());
    case KeyRecipe::Kind::DateField:
      return encodeDateKey(readFieldValue(table_->field(t.key.field), rec).date());
    case KeyRecipe::Kind::Expression:
      break;
  }
  Value v = namingBag(t, [&] { return inArea(owner_, number_, [&] { return rt::eval(t.key.expr); }); });
  return encodeValue(v, info, false);
}

bool WorkArea::included(OpenTag& t) {
  if (t.forExpr.empty()) return true;
  Value v = namingBag(t, [&] { return inArea(owner_, number_, [&] { return rt::eval(t.forExpr); }); });
  return v.isLogical() && v.logical();
}

std::string WorkArea::currentKey(int n) {
  if (n < 1 || n > orderCount()) return {};
  return makeKey(tags_[size_t(n - 1)]);
}

KeyType WorkArea::probeType(const std::string& keyText, int& len) {
  KeyRecipe r = recipeFor(keyText);
  switch (r.kind) {
    case KeyRecipe::Kind::Bytes:
      len = 0;
      for (auto& p : r.pieces) len += int(p.len);
      return KeyType::Char;
    case KeyRecipe::Kind::NumField:
      len = kNumKeyLen;
      return KeyType::Num;
    case KeyRecipe::Kind::DateField:
      len = kNumKeyLen;
      return KeyType::Date;
    case KeyRecipe::Kind::Expression:
      break;
  }
  Value v = inArea(owner_, number_, [&] { return rt::eval(r.expr); });
  switch (v.type()) {
    case Type::Char:
      len = int(v.str().size());
      if (len == 0 || len > 240)
        throw Error(ErrorKind::Argument, "Invalid key length " + std::to_string(len), "ORDCREATE", table_->path());
      return KeyType::Char;
    case Type::Num: len = kNumKeyLen; return KeyType::Num;
    case Type::Date: len = kNumKeyLen; return KeyType::Date;
    case Type::Logical: len = kLogicalKeyLen; return KeyType::Logical;
    default:
      throw Error(ErrorKind::Argument, "Invalid key type", "ORDCREATE", table_->path());
  }
}

// --- bags and the order list ---

KeyType WorkArea::storedTagType(const TagInfo& info, const std::string& bagPath) {
  auto foreign = [&](const std::string& why) {
    return Error(ErrorKind::Corrupt,
                 "Corruption detected: tag " + info.name + " " + why + "; the index belongs to another table",
                 "open", bagPath);
  };
  auto namesMissingField = [](const Error& e) {
    return e.kind() == ErrorKind::NoVariable || e.kind() == ErrorKind::NoField;
  };
  // No engine has such a function: the expression was damaged on the disk, and every rebuild of
  // the tag would fail.
  auto unknownFunction = [&](const Error& e, const char* what) {
    return Error(ErrorKind::Corrupt,
                 "Corruption detected: the " + std::string(what) + " of tag " + info.name + " calls " + e.operation() +
                     ", a function that does not exist",
                 "open", bagPath);
  };
  int len = 0;
  KeyType type = KeyType::Char;
  try {
    type = probeType(info.keyExpr, len);
  } catch (const Error& e) {
    if (namesMissingField(e)) throw foreign("names " + e.operation() + ", a field the table does not have");
    if (e.kind() == ErrorKind::NoFunction) throw unknownFunction(e, "key");
    // A key reading an area not open yet, or text that does not parse (reported with the tag).
    return KeyType::Char;
  }
  if (!trim(info.forExpr).empty()) {
    try {
      const Expr condition = compile(info.forExpr);
      inArea(owner_, number_, [&] { return rt::eval(condition); });
    } catch (const Error& e) {
      if (namesMissingField(e)) throw foreign("has a FOR condition naming " + e.operation() + ", a field the table does not have");
      if (e.kind() == ErrorKind::NoFunction) throw unknownFunction(e, "FOR condition");
      // Text no engine wrote: damaged on the disk. (A condition reading an area not open yet, or
      // one that fails on a blank record, is evaluated again on each record.)
      if (e.kind() == ErrorKind::Syntax)
        throw Error(ErrorKind::Corrupt, "Corruption detected: the FOR condition of tag " + info.name + " does not parse",
                    "open", bagPath);
    }
  }
  // A character key made by an expression varies in length (TRIM, ALLTRIM, DTOC under another
  // date format): every engine pads or cuts it to the stored length, so only a key of plain fields,
  // whose length the fields fix, and the fixed lengths of the other key types tell another table.
  const bool lengthVaries = type == KeyType::Char && recipeFor(info.keyExpr).kind == KeyRecipe::Kind::Expression;
  if (!lengthVaries && keyLengthFor(type, len) != info.keyLen)
    throw foreign("stores keys of " + std::to_string(info.keyLen) + " bytes, its key makes " +
                  std::to_string(keyLengthFor(type, len)));
  return type;
}

OpenTag WorkArea::makeOpenTag(CdxBag* bag, CdxTag* tag) {
  OpenTag t;
  t.bag = bag;
  t.tag = tag;
  try {
    t.key = recipeFor(tag->info().keyExpr);
    if (!trim(tag->info().forExpr).empty()) t.forExpr = compile(tag->info().forExpr);
  } catch (const Error& e) {
    // A tag whose stored expression does not even parse was damaged on the disk.
    if (e.kind() != ErrorKind::Syntax) throw;
    throw Error(ErrorKind::Corrupt,
                "Corruption detected: the expression of tag " + tag->info().name + " does not parse",
                "open", bag->path());
  }
  return t;
}

OpenTag WorkArea::tagInTheMaking(CdxBag* bag, const TagInfo& info) {
  OpenTag t;
  t.bag = bag;
  t.key = recipeFor(info.keyExpr);
  t.pending = info;
  if (!trim(info.forExpr).empty()) t.forExpr = compile(info.forExpr);
  return t;
}

bool WorkArea::rebuildTagList() {
  const bool controlled = order_ > 0 && size_t(order_) <= tags_.size();
  const CdxBag* currentBag = controlled ? controllingTag().bag : nullptr;
  const std::string currentName = controlled ? controllingTag().info().name : std::string();
  std::vector<OpenTag> previous = std::move(tags_);
  tags_.clear();
  order_ = 0;
  auto sameDefinition = [](const TagInfo& a, const TagInfo& b) {
    return a.keyExpr == b.keyExpr && a.forExpr == b.forExpr && a.keyLen == b.keyLen && a.type == b.type;
  };
  for (auto& b : indexes_.bags())
    for (int i = 0; i < b->tagCount(); ++i) {
      CdxTag* tag = &b->tag(i);
      auto kept = std::find_if(previous.begin(), previous.end(), [&](const OpenTag& o) { return o.tag == tag; });
      if (kept != previous.end()) {
        tags_.push_back(std::move(*kept));
      } else {
        tags_.push_back(makeOpenTag(b.get(), tag));
        // The same tag built anew (another process's REINDEX): a pending change's old key holds.
        auto was = std::find_if(previous.begin(), previous.end(), [&](const OpenTag& o) {
          return o.tag && o.bag == b.get() && o.tag->info().name == tag->info().name && sameDefinition(o.tag->info(), tag->info());
        });
        if (was != previous.end()) {
          tags_.back().oldKey = was->oldKey;
          tags_.back().oldIncluded = was->oldIncluded;
          tags_.back().oldKnown = was->oldKnown;
        }
      }
      if (b.get() == currentBag && tag->info().name == currentName) order_ = int(tags_.size());
    }
  tagListsSeen_ = tagListsVersion();
  cursor_.reset();
  cursorSynced_ = false;
  return !controlled || order_ > 0;
}

uint64_t WorkArea::tagListsVersion() const {
  uint64_t v = 0;
  for (auto& b : indexes_.bags()) v += b->tagListVersion();
  return v;
}

void WorkArea::followTagLists() {
  if (tagListsVersion() == tagListsSeen_) return;
  const std::string controlling = order_ > 0 ? controllingTag().info().name : std::string();
  const std::string bag = order_ > 0 ? controllingTag().bag->path() : std::string();
  if (rebuildTagList()) return;
  lostOrder_ = controlling;
  lostOrderBag_ = bag;
}

void WorkArea::loadBag(std::unique_ptr<CdxBag> bag, bool structural) {
  indexes_.add(std::move(bag), structural);  // kept, even when the tag list below is refused
  rebuildTagList();
}

void WorkArea::addBag(const std::string& path) {
  for (auto& b : indexes_.bags())
    if (sameFile(b->path(), path)) return;  // already open
  auto access = table_->readOnly() ? File::Access::ReadOnly : File::Access::ReadWrite;
  auto resolver = [this, path](const TagInfo& info) { return storedTagType(info, path); };
  bool hadOrders = !tags_.empty();
  size_t first = tags_.size();
  bool structural = sameFile(path, structuralBagPath(table_->path()));
  loadBag(CdxBag::open(path, access, resolver, table_->shared()), structural);
  // A mark without the structural bag's witness was written back by another engine (see
  // CdxBag::setWriteWitness), not left by a writer of ours that died; the witness without the
  // mark is a write of ours whose mark another engine took off (see WriteProtocol::checkInterrupted).
  CdxBag& opened = *indexes_.bags().back();
  if (structural && (indexes_.witnessLeftByTheDead(opened) || indexes_.writesLostWithTheirMachine(opened)))
    indexes_.flagStale(path);
  else if (!structural && indexes_.leftByAnotherBoot(opened))
    indexes_.flagStale(path);
  if (!hadOrders && tags_.size() > first && !structural) setOrder(int(first) + 1);
}

void WorkArea::clearBags(bool keepStructural) {
  commit();
  indexes_.clear(keepStructural);
  order_ = 0;
  rebuildTagList();
}

void WorkArea::setOrder(int n) {
  if (n < 0 || n > orderCount()) throw Error(ErrorKind::Argument, "Argument error", "ORDSETFOCUS", table_->path());
  if (n > 0) indexes_.checkStale();
  order_ = n;
  cursor_.reset();
  cursorSynced_ = false;
}

int WorkArea::orderByName(std::string_view tagName) const {
  std::string want = upperName(trim(tagName));
  for (size_t i = 0; i < tags_.size(); ++i)
    if (upperName(tags_[i].tag->info().name) == want) return int(i) + 1;
  return 0;
}

const TagInfo* WorkArea::orderInfo(int n) const {
  if (n < 1 || n > orderCount()) return nullptr;
  return &tags_[size_t(n - 1)].tag->info();
}

std::string WorkArea::orderBag(int n) const {
  if (n < 1 || n > orderCount()) return {};
  return tags_[size_t(n - 1)].bag->path();
}

void WorkArea::fillBatch(OpenTag& t, KeyBatch& batch, const std::function<void(uint64_t)>& progress, uint64_t every) {
  keysIncluded_ = 0;
  table_->refresh();  // shared use: records another process appended count too
  const uint32_t total = table_->recCount();
  batch.reserve(total);
  uint64_t done = 0;
  auto tick = [&] {
    ++done;
    if (progress && every && done % every == 0) progress(done);
  };
  if (t.forExpr.empty() && t.key.kind != KeyRecipe::Kind::Expression) {
    // Straight from the record bytes, in long reads.
    const int keyLen = batch.keyLen();
    const FieldDescriptor* fd = t.key.kind == KeyRecipe::Kind::Bytes ? nullptr : &table_->field(t.key.field);
    table_->scan([&](uint32_t recno, const uint8_t* rec) {
      char* slot = batch.addSlot(recno);
      switch (t.key.kind) {
        case KeyRecipe::Kind::Bytes: {
          int at = 0;
          for (auto& p : t.key.pieces) {
            int n = std::min<int>(int(p.len), keyLen - at);
            if (n <= 0) break;
            std::memcpy(slot + at, rec + p.offset, size_t(n));
            at += n;
          }
          break;
        }
        case KeyRecipe::Kind::NumField:
          encodeNumKeyInto(readFieldValue(*fd, rec).num(), slot);
          break;
        case KeyRecipe::Kind::DateField: {
          std::string k = encodeDateKey(readFieldValue(*fd, rec).date());
          std::memcpy(slot, k.data(), k.size());
          break;
        }
        default:
          break;
      }
      ++keysIncluded_;
      tick();
    });
  } else {
    // The key and FOR expressions see the record being indexed as the current one: DELETED(),
    // EOF(), BOF() and FOUND() answer for it, not for where the area stood (at the end after a walk
    // or a failed SEEK, where DELETED() is .F. for every record).
    struct Position {
      WorkArea& area;
      const uint32_t recno = area.table_->recno();
      const bool eof = area.eof_, bof = area.bof_, found = area.found_;
      ~Position() {
        area.table_->goTo(recno);
        area.eof_ = eof;
        area.bof_ = bof;
        area.found_ = found;
      }
    };
    {
      const Position kept{*this};
      eof_ = bof_ = found_ = false;
      for (uint32_t r = 1; r <= total; ++r) {
        table_->goTo(r);
        if (!relations_.empty()) settle();  // keys may read related areas (main->nr_pseudo)
        if (included(t)) {
          batch.add(makeKey(t), r);
          ++keysIncluded_;
        }
        tick();
      }
    }
    if (!relations_.empty()) settle();
  }
  if (progress) progress(done);
}

void WorkArea::createTag(const std::string& bagPath, const std::string& tagName, const std::string& keyText,
                         const CreateTagOptions& options) {
  table_->flush();
  std::string path = bagPath.empty() ? structuralBagPath(table_->path()) : bagPath;
  std::string name = tagName;
  if (name.empty()) {
    size_t slash = path.find_last_of('/');
    name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
  }
  name = upperName(trim(name)).substr(0, 10);
  if (name.empty()) throw Error(ErrorKind::Argument, "Argument error: tag name", "ORDCREATE", path);

  // Type and length from the key on the current record (blank at the end of the table).
  int keyLen = 0;
  KeyType type = probeType(keyText, keyLen);
  TagInfo info;
  info.name = name;
  info.keyExpr = keyText;
  info.forExpr = options.forText;
  info.type = type;
  info.keyLen = keyLengthFor(type, keyLen);
  info.unique = options.unique || context().settings.unique;
  info.descending = options.descending;

  CdxBag* bag = nullptr;
  for (auto& b : indexes_.bags())
    if (sameFile(b->path(), path)) bag = b.get();
  bool structural = sameFile(path, structuralBagPath(table_->path())) || bagPath.empty();
  // Another process reads a bag's tags once, at its opening (another engine), or follows a new one
  // only in a write that moves an entry of the tags it knows (ours): either misses the writes only
  // a tag made (or made again) meanwhile would see. So in shared use a tag goes into a bag another
  // process may have open (the structural one, or one this opening did not make) only while no
  // other process has the table open, and none may open it until the tag is in place. A bag this
  // opening made (a listing's temporary tags) is open nowhere else.
  const bool openElsewhere = structural || (bag ? !bag->madeHere() : exists(path));
  struct Alone {
    DbfTable* table = nullptr;
    ~Alone() {
      if (table) table->shareAgain();
    }
  } alone;
  if (table_->shared() && openElsewhere) {
    if (!table_->holdAlone())
      throw Error(ErrorKind::Lock, "Exclusive required: the table is open in another process", "ORDCREATE",
                  table_->path())
          .because(ErrorCause::ExclusiveNeeded);
    alone.table = table_.get();
  }
  if (!bag) {
    if (exists(path)) {
      auto resolver = [this, path](const TagInfo& ti) { return storedTagType(ti, path); };
      bag = &indexes_.add(CdxBag::open(path, File::Access::ReadWrite, resolver, table_->shared()), structural);
    } else {
      bag = &indexes_.create(path, structural);
    }
  }
  OpenTag probe = tagInTheMaking(bag, info);
  // The keys are gathered under the bag's write lock (in shared use), as a REINDEX gathers them:
  // no write of another process falls between the gathering and the tag's publication.
  TableIndexes::BagChange change(indexes_, *bag);
  KeyBatch batch(info.keyLen, keyFillByte(info.type));
  fillBatch(probe, batch, options.progress, options.every);
  CdxTag& tag = bag->addTag(info, batch);
  bag->flush();
  // A stale bag stays stale with its new tag: every tag of it must be rebuilt (reindex()) before
  // it is trusted again.
  rebuildTagList();
  for (size_t i = 0; i < tags_.size(); ++i)
    if (tags_[i].tag == &tag) order_ = int(i) + 1;
  // A new order starts without scopes (the area's scopes were set for the order they were made
  // for).
  scope_[0] = scope_[1] = Value();
  cursor_.reset();
  cursorSynced_ = false;
  goTop();
}

bool WorkArea::destroyTag(std::string_view tagName) {
  int n = orderByName(tagName);
  if (n == 0) return false;
  CdxBag* bag = tags_[size_t(n - 1)].bag;
  bool wasCurrent = n == order_;
  bool ok;
  {
    TableIndexes::BagChange change(indexes_, *bag);
    ok = bag->removeTag(tags_[size_t(n - 1)].tag->info().name);
    bag->flush();
  }
  if (wasCurrent) order_ = 0;
  rebuildTagList();
  return ok;
}

// A failure or a kill leaves every tag whole: in exclusive use every bag is built beside the old
// one and renamed over it; in shared use, where other processes keep the file open, the free list
// is taken out of the file empty, the new trees are built in its pages and past the end, and then
// each tag header, kept where it was, takes its new root (CdxBag::reindex).
void WorkArea::rebuildAll() { rebuildBags(nullptr); }

// The structural index first: a REINDEX notes its witness under that bag's lock before any tag is
// rebuilt.
void WorkArea::rebuildBags(TableIndexes::Rebuild* rebuild) {
  std::vector<CdxBag*> order;
  for (auto& b : indexes_.bags()) order.push_back(b.get());
  if (rebuild && rebuild->structural)
    std::stable_partition(order.begin(), order.end(), [&](CdxBag* b) { return b == rebuild->structural; });
  for (CdxBag* b : order) {
    TableIndexes::BagChange change(indexes_, *b, "reindex");
    if (rebuild) indexes_.noteWitness(*rebuild, *b);
    b->reindex([&](const TagInfo& info, KeyBatch& batch) {
      OpenTag probe = tagInTheMaking(b, info);
      fillBatch(probe, batch, {}, 0);
    }, !table_->shared());
    b->flush();
  }
  rebuildTagList();
}

void WorkArea::mendMissingRecords() {
  const uint32_t missing = table_->recordsMissing();
  if (missing == 0 || table_->readOnly()) return;
  if (!indexes_.flagForMissingRecords()) return;
  if (table_->mendMissingRecords())
    tellDamage("Zbio`r " + File::nameOf(table_->path()) + " utracil` ostatnie rekordy (" + std::to_string(missing) +
               "): przerwany zapis.");
}

void WorkArea::reindex() {
  table_->flush();
  table_->flushData();
  TableIndexes::Rebuild rebuild = indexes_.beginRebuild();
  rebuildBags(&rebuild);
  if (afterRebuild_) afterRebuild_();
  indexes_.endRebuild(rebuild);
  goTop();
}

}  // namespace rt::db
