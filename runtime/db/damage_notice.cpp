/*
 * Holds one process-wide notice, replaced by setDamageNotice; tellDamage calls it only when one is
 * set.
 */
#include "runtime/db/damage_notice.h"

#include <utility>

namespace rt::db {

namespace {
DamageNotice& notice() {
  static DamageNotice n;
  return n;
}
}  // namespace

void setDamageNotice(DamageNotice n) { notice() = std::move(n); }

void tellDamage(const std::string& text) {
  if (auto& n = notice()) n(text);
}

}  // namespace rt::db
