// The entry name reported to the host, made from the name the library
// reads. The library decodes an entry's name to wide characters: a Unicode
// name as it is, an 8-bit name byte by byte, with each byte that the
// process's character set cannot decode kept as a marked escape.
#pragma once

#include <cstddef>

namespace kestrel::rar {

// Longest name reported, without its terminator.
constexpr size_t kMaxReportedNameLength = 1023;
constexpr size_t kNameUnitsCapacity = kMaxReportedNameLength + 1;

// Drops what would lead a stored path out of its folder: everything up to
// a last "\..\", then repeatedly a drive prefix, a "\\server\share\" prefix
// and a leading run of separators and dots up to its last separator. Both
// "\" and "/" separate. Works in place; the result has at most 1023 units.
void CleanArchivedPath(wchar_t* name, size_t capacity);

// A name the host can use: not empty, no ":" from its third character on,
// none of ? * < > | ".
bool IsUsableName(const char* name);

// The reported name: an 8-bit name converted from the OEM to the ANSI code
// page; a Unicode name cleaned and converted to ANSI when that gives a usable
// name, else converted uncleaned; every "/" turned into "\"; cut to 1023
// characters. out must hold capacity bytes.
void ReportedEntryName(const wchar_t* library_name, char* out, size_t capacity);

}  // namespace kestrel::rar
