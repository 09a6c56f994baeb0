// Closing every work area after a migration group or a failed section: pending record writes
// are committed with their own area selected (so index keys built from expressions over the
// record's fields see that record), then all areas are closed and area 1 is selected.
#pragma once

#include <optional>

#include "runtime/core/error.h"

namespace patch {

// Commits the pending writes of every open area (a table's files are synced when hard commit
// is on), each area tried; the first failure, none when all went through. The areas stay open.
std::optional<rt::Error> commitAllAreas();

// Never throws: an error while closing is shown in a message, unless `report` is false (after a
// failure whose files were put back, the writes of the areas no longer matter). False when a
// commit or a close failed: what the areas wrote may not be on the disk.
bool closeAllAreas(bool report = true);

}  // namespace patch
