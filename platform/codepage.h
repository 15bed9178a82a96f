// Character conversions between the OEM code page, the ANSI code page and
// wide characters. On Windows these are the system's code pages and its own
// conversions, which put a similar character (best fit) where the target
// page lacks one. Elsewhere the two code pages are fixed when the library is
// built (KESTREL_OEM_CODEPAGE, KESTREL_ANSI_CODEPAGE) and a missing
// character becomes '?'; the library reads no configuration at run time.
#pragma once

#include <cstddef>

namespace kestrel::platform {

int OemCodePage();
int AnsiCodePage();

// Converts a terminated OEM string to ANSI; source and destination may be the
// same buffer.
void OemToCharA(const char* source, char* destination);

// Terminated wide string to ANSI. Returns the bytes written including the
// terminator, or 0 (destination left terminated if it has room) when the
// result does not fit capacity.
size_t WideCharToAnsi(const wchar_t* source, char* destination, size_t capacity);

// Terminated ANSI string to wide characters; same return convention.
size_t AnsiToWideChar(const char* source, wchar_t* destination, size_t capacity);

// Terminated UTF-8 string to ANSI; same return convention, and source and
// destination may be the same buffer. Ill-formed UTF-8 (a stray
// continuation byte, a cut or overlong sequence, a surrogate, a value past
// U+10FFFF) never stops the conversion: each maximal ill-formed part
// becomes one '?', as the Windows services turn it into one U+FFFD, which
// no ANSI code page holds.
size_t Utf8ToAnsi(const char* source, char* destination, size_t capacity);

}  // namespace kestrel::platform
