// Creating one directory, as the TAR family does along its temporary path.
#pragma once

#include <cstddef>

namespace kestrel::platform {

// Whether c separates directories in this system's paths: '/' and '\' on
// Windows, only '/' on POSIX systems (where names inside archives may still
// hold '\').
bool IsDirectorySeparator(char c);

// The last directory separator among the first length bytes of path, or
// nullptr.
const char* LastDirectorySeparator(const char* path, size_t length);

// Creates the directory with the process's default permissions. Reports
// nothing: an existing directory or one that cannot be made is passed over.
void MakeDirectory(const char* path);

}  // namespace kestrel::platform
