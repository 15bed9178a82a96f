// An entry's name as the host gets it, in the ANSI code page. Names that a
// ZIP marks as UTF-8, and names taken from the Unicode path extra field,
// are converted from UTF-8; every other name is taken to be in the OEM code
// page, as ZIP names were before UTF-8.
#pragma once

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>

namespace kestrel::zip {

// Converts in place the header's name in name (as minizip wrote it there,
// cut to capacity - 1 bytes and terminated). The Unicode path extra field
// (version 1) replaces the header's name when the CRC-32 it records is that
// of the header's name bytes, which it can only be checked against when the
// name came whole; the flag's UTF-8 mark takes precedence over the field.
// extra holds the central record's extra field (info.size_file_extra bytes).
void ConvertEntryName(const unz_file_info64& info, const uint8_t* extra, char* name, size_t capacity);

}  // namespace kestrel::zip
