// Damage the table layer found in a file and worked around (a table that lost its last records to
// a power cut, a memo that runs past the end of its file): each told once through one notice,
// which the program shows. Without one nothing is told.
#pragma once

#include <functional>
#include <string>

namespace rt::db {

// `text` is one line in the stored form of Polish letters (as the program's own messages).
using DamageNotice = std::function<void(const std::string& text)>;
void setDamageNotice(DamageNotice notice);
void tellDamage(const std::string& text);

}  // namespace rt::db
