// Finding path separators in byte-string names and paths. Both '/' and '\'
// separate: archives made on Windows use the latter.
#pragma once

#include <cstddef>

namespace kestrel::platform {

// The last '/' or '\' among the first length bytes of text, or nullptr.
// The ANSI code pages this library is built for are single-byte, so no
// byte can be the trail byte of a double-byte character.
const char* LastPathSeparator(const char* text, size_t length);

bool IsPathSeparator(char c);

}  // namespace kestrel::platform
