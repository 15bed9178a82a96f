#include "cab/cabinet_path.h"

#include <cstring>

#include "cab/cab_handle.h"

namespace kestrel::cab {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsBareName(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (IsSeparator(*c)) return false;
  }
  return true;
}

}  // namespace

bool BuildFollowingCabinetPath(const char* archive_path, const char* next_name, char* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  const size_t archive_length = std::strlen(archive_path);
  if (archive_length + 1 > capacity || !IsBareName(next_name)) return false;

  size_t directory_length = 0;
  bool has_directory = false;
  for (size_t i = archive_length; i > 0; --i) {
    if (IsSeparator(archive_path[i - 1])) {
      directory_length = i - 1;
      has_directory = true;
      break;
    }
  }
  const size_t name_length = std::strlen(next_name);
  const size_t joined_length = has_directory ? directory_length + 1 + name_length : name_length;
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
