// The other engine (Harbour's DBFCDX) for tests that run it side by side: its hbmk2 from the
// HBMK2 variable or the PATH. Tests skip their side-by-side part without it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/runtime/db/helpers/temp_dir.h"

namespace rt::db::testing {

// The hbmk2 to build with; empty when there is none.
inline std::string hbmk2() {
  if (const char* named = std::getenv("HBMK2"); named && *named) return named;
  return std::system("command -v hbmk2 >/dev/null 2>&1") == 0 ? "hbmk2" : "";
}

// Writes `source` as dir/name.prg and builds dir/name with `make` (the console as plain lines);
// the build's messages when it fails, empty when it succeeded.
inline std::string buildHarbourProgram(const std::string& make, const std::string& dir, const std::string& name,
                                       const std::string& source) {
  {
    std::ofstream(dir + "/" + name + ".prg") << source;
  }
  const std::string build =
      "cd '" + dir + "' && '" + make + "' -gtcgi -q -w3 " + name + ".prg -o" + name + " >" + name + ".log 2>&1";
  if (std::system(build.c_str()) == 0) return "";
  const std::string log = readFile(dir + "/" + name + ".log");
  return log.empty() ? "the build failed" : log;
}

}  // namespace rt::db::testing
