// Creating a temporary file that nothing stood at before. The temporary
// directory may be shared with others, so a name that is already taken (a
// file, a directory, a link planted there) is never opened, followed or
// removed: the creation fails instead.
#pragma once

#include <cstdio>

namespace kestrel::platform {

// A new, empty file opened for binary writing, or null when the name is
// taken or the file cannot be made.
std::FILE* CreateNewFile(const char* path);

}  // namespace kestrel::platform
