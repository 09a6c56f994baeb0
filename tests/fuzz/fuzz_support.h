// What every fuzz target shares: a scratch directory of its own process for the files a reader is
// given, and the one kind of failure a reader may answer damaged input with.
//
// A reader of stored input answers bytes it cannot take with rt::Error (Corrupt, Read, Open ...);
// anything else that leaves it (another exception, a crash, a sanitizer's report, a hang, memory
// without bound) is a finding, which libFuzzer reports with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/error.h"

namespace fuzz {

// A directory made once per process under $TMPDIR (or /tmp), removed when the process ends.
const std::string& scratchDir();

// Writes `size` bytes to `name` in the scratch directory (replacing it) and returns its path.
std::string writeFile(const std::string& name, const uint8_t* data, size_t size);
std::string writeFile(const std::string& name, std::string_view bytes);

// Removes every file of the scratch directory.
void clearScratch();

// Runs `f`; an rt::Error is the reader's answer to damage and is taken.
template <class F>
void tolerated(F&& f) {
  try {
    f();
  } catch (const rt::Error&) {
  }
}

}  // namespace fuzz
