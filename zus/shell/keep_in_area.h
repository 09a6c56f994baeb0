// A work area's order, or the record it stands on, given back when a routine that moves the area
// ends, however it ends. Unlike reg::KeepOrderAndRecord it keeps the area it is given, selected or
// not, and only the one thing named: a search that goes to a record under another order gives the
// order back and stays on that record.
#pragma once

#include <cstdint>

#include "runtime/db/work_area.h"

namespace zus {

class KeepInArea {
 public:
  enum Part { Order, Record };

  KeepInArea(rt::db::WorkArea& area, Part part);
  ~KeepInArea();
  KeepInArea(const KeepInArea&) = delete;
  KeepInArea& operator=(const KeepInArea&) = delete;

 private:
  rt::db::WorkArea& area_;
  Part part_;
  int order_;
  uint32_t recno_;
};

}  // namespace zus
