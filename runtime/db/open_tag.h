// rt::db::OpenTag: a tag as a work area holds it open: how its key is made from a record, its FOR
// condition, and the entry the record being changed had in it before its first change (the old
// entry that a write takes out of the tag).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/expr.h"
#include "runtime/db/cdx_bag.h"
#include "runtime/db/order.h"

namespace rt::db {

// How a key is made from a record: straight from the record bytes for simple keys, otherwise by
// evaluating the compiled expression.
struct KeyRecipe {
  struct Piece {
    uint32_t offset, len;  // bytes of the record copied as they are (C fields, DTOS of D fields)
  };
  enum class Kind { Bytes, NumField, DateField, Expression } kind = Kind::Expression;
  std::vector<Piece> pieces;  // Bytes
  size_t field = 0;           // NumField, DateField
  Expr expr;                  // Expression
};

struct OpenTag {
  CdxBag* bag = nullptr;
  CdxTag* tag = nullptr;
  KeyRecipe key;
  Expr forExpr;  // empty: every record
  TagInfo pending;  // the tag's description while it is being built (tag still null)
  const TagInfo& info() const { return tag ? tag->info() : pending; }
  // Old state of the record being changed (taken before the first change). Not known for a tag
  // that another process made after that.
  std::string oldKey;
  bool oldIncluded = false;
  bool oldKnown = false;
};

}  // namespace rt::db
