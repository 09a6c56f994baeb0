/*
 * Gives each fuzz process one scratch directory, made on the first call of scratchDir, writeFile
 * or clearScratch and removed with its contents at normal exit, and writes inputs into it as
 * files. A directory that cannot be made or a file that cannot be written aborts the process.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzz {

namespace {

struct Scratch {
  std::string dir;
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp fills in the X's in place, so pattern
    // becomes the new path.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zef-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace

const std::string& scratchDir() { return scratch().dir; }

std::string writeFile(const std::string& name, std::string_view bytes) {
  const std::string path = scratchDir() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A short write or a failing close aborts too, so a target never reads a partly written input.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

std::string writeFile(const std::string& name, const uint8_t* data, size_t size) {
  return writeFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

void clearScratch() {
  std::error_code ec;
  // Errors are swallowed through ec; only the entries go, and the directory itself stays for the
  // next input.
  for (const auto& e : std::filesystem::directory_iterator(scratchDir(), ec)) std::filesystem::remove_all(e.path(), ec);
}

}  // namespace fuzz
