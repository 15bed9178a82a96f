/*
 * Builds the path of a set's following cabinet from the archive path and a bare name, checking
 * every length before any byte is copied, so a failure leaves out empty.
 */
#include "cab/cabinet_path.h"

#include <cstring>

#include "cab/cab_handle.h"
#include "platform/path_separator.h"

namespace kestrel::cab {
namespace {

bool IsBareName(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (platform::IsPathSeparator(*c)) return false;
  }
  return true;
}

}  // namespace

bool BuildFollowingCabinetPath(const char* archive_path, const char* next_name, char* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  const size_t archive_length = std::strlen(archive_path);
  // The whole archive path must fit capacity, even though only its directory part is copied.
  if (archive_length + 1 > capacity || !IsBareName(next_name)) return false;

  const char* separator = platform::LastPathSeparator(archive_path, archive_length);
  const bool has_directory = separator != nullptr;
  const size_t directory_length = has_directory ? static_cast<size_t>(separator - archive_path) : 0;
  const size_t name_length = std::strlen(next_name);
  // For archive "d/set1.cab" and name "set2.cab": directory_length is 1 and joined_length is 1 + 1
  // + 8 = 10, so 11 bytes are needed.
  const size_t joined_length = has_directory ? directory_length + 1 + name_length : name_length;
  // The fixed limit applies even where capacity is larger, as with a node's 4146-byte buffer.
  if (joined_length + 1 > kFollowingCabinetPathLimit || joined_length + 1 > capacity) return false;

  size_t at = 0;
  if (has_directory) {
    std::memcpy(out, archive_path, directory_length);
    out[directory_length] = '/';
    at = directory_length + 1;
  }
  std::memcpy(out + at, next_name, name_length + 1);
  return true;
}

}  // namespace kestrel::cab
