// Finding path separators in byte strings. Names inside archives and the
// paths hosts pass separate their parts with '/' or '\' (archives made on
// Windows use the latter) wherever the library runs; the directories of
// this system's own paths are separated by '/' alone on POSIX systems and by
// either on Windows.
#pragma once

#include <cstddef>

namespace kestrel::platform {

// '/' or '\'.
bool IsPathSeparator(char c);

// A separator of this system's directories.
bool IsDirectorySeparator(char c);

// The last '/' or '\' among the first length bytes of text, or nullptr.
// The ANSI code pages this library is built for are single-byte, so no
// byte can be the trail byte of a double-byte character.
const char* LastPathSeparator(const char* text, size_t length);

// The last separator of this system's directories among the first length
// bytes of path, or nullptr.
const char* LastDirectorySeparator(const char* path, size_t length);

}  // namespace kestrel::platform
