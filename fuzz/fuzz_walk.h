// Shared body of the family fuzzers: the input becomes an archive file that
// is walked through the family's exports as a scanner would.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/kestrel.h"

namespace kestrel::fuzz {

struct FamilyCalls {
  KESTREL_HANDLE (*open)(const char*, const char*, unsigned);
  int (*first)(KESTREL_HANDLE, char*, char*);
  int (*next)(KESTREL_HANDLE, char*, char*);
  bool (*close)(KESTREL_HANDLE);
};

constexpr unsigned kDefaultSizeLimit = 4u << 20;

// Writes data to <work dir>/<archive_name>, walks it to the end (with a
// bound on the calls and the given size limit) and removes every file the
// walk left.
void WalkInput(const FamilyCalls& family, const char* archive_name, const uint8_t* data, size_t size,
               unsigned size_limit = kDefaultSizeLimit);

// The work directory, made once per process; a fuzzer that needs more files
// beside the archive (following volumes) writes them here.
const char* WorkDir();

// Removes every file in the work directory.
void ClearWorkDir();

}  // namespace kestrel::fuzz
