/*
 * Both helpers bound their writes by the caller's capacity; at capacity 0 neither writes anything.
 */
#include "api/temp_path.h"

#include <cstring>

namespace kestrel {

bool JoinTempPath(const char* dir, const char* name, char* out, size_t capacity) {
  if (capacity == 0) return false;
  const size_t dir_length = std::strlen(dir);
  const size_t name_length = std::strlen(name);
  // The two 1s count the separator and the terminator: "/tmp" and "zip0.tmp" need 4+1+8+1 = 14
  // bytes, so capacity 14 succeeds and 13 fails.
  if (dir_length + 1 + name_length + 1 > capacity) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, dir, dir_length);
  out[dir_length] = '/';
  std::memcpy(out + dir_length + 1, name, name_length + 1);
  return true;
}

void CopyTruncated(char* dst, size_t capacity, const char* src) {
  if (capacity == 0) return;
  // Stopping at capacity - 1 leaves room for the terminator.
  const size_t length = strnlen(src, capacity - 1);
  std::memcpy(dst, src, length);
  dst[length] = '\0';
}

}  // namespace kestrel
