/*
 * Separator tests for archive names, where both slashes count, and for this system's directories,
 * where backslash counts only when the build says so. A shared backward search returns the last
 * separator of either kind.
 */
#include "platform/path_separator.h"

// Set by the build: 1 where '\' separates directories (Windows).
#ifndef KESTREL_BACKSLASH_SEPARATES_DIRECTORIES
#define KESTREL_BACKSLASH_SEPARATES_DIRECTORIES 0
#endif

namespace kestrel::platform {
namespace {

constexpr bool kBackslashSeparatesDirectories = KESTREL_BACKSLASH_SEPARATES_DIRECTORIES != 0;

template <typename IsSeparator>
const char* LastSeparator(const char* text, size_t length, IsSeparator is_separator) {
  // i counts down from length, and text[i - 1] is read, so the unsigned index never goes below
  // zero; length 0 gives nullptr at once. Example: in "a/b\c" with length 5, LastPathSeparator
  // finds '\' at offset 3, and on POSIX LastDirectorySeparator finds '/' at offset 1.
  for (size_t i = length; i > 0; --i) {
    if (is_separator(text[i - 1])) return text + i - 1;
  }
  return nullptr;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

bool IsDirectorySeparator(char c) { return c == '/' || (kBackslashSeparatesDirectories && c == '\\'); }

const char* LastPathSeparator(const char* text, size_t length) {
  return LastSeparator(text, length, IsPathSeparator);
}

const char* LastDirectorySeparator(const char* path, size_t length) {
  return LastSeparator(path, length, IsDirectorySeparator);
}

}  // namespace kestrel::platform
