// Committing and closing every work area.
#include "patch/areas.h"

#include <vector>

#include "patch/messages.h"
#include "runtime/core/functions.h"
#include "runtime/db/work_areas.h"

namespace patch {

std::optional<rt::Error> commitAllAreas() {
  rt::Functions& f = rt::functions();
  std::vector<int> numbers;
  for (const auto& [n, area] : rt::db::workAreas().areas())
    if (area) numbers.push_back(n);
  std::optional<rt::Error> failure;
  for (int n : numbers) {
    try {
      f.call("DBSELECTAREA", {rt::Value::number(n)});
      f.call("DBCOMMIT");
    } catch (const rt::Error& e) {
      if (!failure) failure = e;
    }
  }
  return failure;
}

bool closeAllAreas(bool report) {
  rt::Functions& f = rt::functions();
  std::optional<rt::Error> failure = commitAllAreas();
  // The areas are closed even when a commit failed, so the next section finds none open.
  try {
    f.call("DBCLOSEALL");
  } catch (const rt::Error& e) {
    if (!failure) failure = e;
  }
  try {
    f.call("DBSELECTAREA", {rt::Value::number(1)});
  } catch (const rt::Error&) {
  }
  if (failure && report) warn({"Blad przy zamykaniu baz", errorText(*failure)});
  return !failure;
}

}  // namespace patch
