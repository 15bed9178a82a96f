// The UnRAR library's published interface. Its declarations use Windows
// type names (HANDLE, UINT, LPARAM, CALLBACK, PASCAL): on Windows the
// system's own, which put the library's calls in the standard calling
// convention; elsewhere the header's spellings, which are macros, so only
// rar/ sources include it. <unrar_system_types.h>, written by the build for
// the system it builds for, brings the one or asks for the other.
#pragma once

#include <unrar_system_types.h>
#include <dll.hpp>
