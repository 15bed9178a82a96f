// Joining the host's temporary directory and a temporary name, and copying
// strings into the host's fixed buffers, always within a stated capacity.
#pragma once

#include <cstddef>

#include "include/kestrel.h"

namespace kestrel {

// What the host supplies at least (its buffer sizes are not passed in).
constexpr size_t kHostEntryNameCapacity = KESTREL_ENTRY_NAME_CAPACITY;
constexpr size_t kHostTempNameCapacity = KESTREL_TEMP_NAME_CAPACITY;

// Writes "<dir>/<name>" into out. The directory is taken exactly as given: a
// trailing separator still gets "/" behind it. Returns false, leaving out as
// an empty string, when the path and its terminator exceed capacity.
bool JoinTempPath(const char* dir, const char* name, char* out, size_t capacity);

// Copies at most capacity - 1 bytes of src and always terminates dst.
void CopyTruncated(char* dst, size_t capacity, const char* src);

}  // namespace kestrel
