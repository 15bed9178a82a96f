// The UnRAR library's published interface. Its header picks the Unix
// spellings of the Windows types only when _UNIX is defined, and those
// spellings are macros (HANDLE, UINT, LPARAM), so only rar/ sources include it.
#pragma once

#ifndef _UNIX
#define _UNIX
#endif
#include <dll.hpp>
