// A runtime stream over a handle from CreateFileA, for the services that
// must open a file with the system's own flags and then hand it out as a
// buffered stream.
#pragma once

#include <windows.h>

#include <cstdio>

namespace kestrel::platform {

// A binary stream in mode ("rb" or "wb") that owns handle; null, with the
// handle closed, when none can be made. descriptor_flags are the runtime's
// _O_RDONLY or _O_WRONLY.
std::FILE* StreamFromHandle(HANDLE handle, int descriptor_flags, const char* mode);

}  // namespace kestrel::platform
