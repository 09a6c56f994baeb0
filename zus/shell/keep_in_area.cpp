// Giving a work area back its order or its record (see keep_in_area.h).
#include "zus/shell/keep_in_area.h"

namespace zus {

KeepInArea::KeepInArea(rt::db::WorkArea& area, Part part)
    : area_(area), part_(part), order_(area.order()), recno_(area.recno()) {}

KeepInArea::~KeepInArea() {
  if (part_ == Order) area_.setOrder(order_);
  else area_.goTo(recno_);
}

}  // namespace zus
