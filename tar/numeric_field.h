// Numbers in archive headers, read the way the C library's strtol and
// sscanf read them, but never beyond the bytes given: header fields are
// not terminated, and a field of digits runs on into the next field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::tar {

// What strtol and sscanf skip before a number: space, tab, line feed,
// vertical tab, form feed, carriage return (the C locale's blanks).
bool IsBlank(char c);

// As strtol: leading blanks, an optional sign, then digits of base (8, 10
// or 16) up to the first other byte or the end of text. A result beyond
// the signed 32-bit range is clamped to it; no digits read as 0.
int32_t ParseLong(const char* text, size_t length, int base);

// Hexadecimal numbers as sscanf's "%8lx" reads them one behind the other:
// leading blanks are skipped, then at most 8 characters (sign, "0x" and
// digits) are taken. Returns the count of conversions made (at most
// count); values wrap to 32 bits as an unsigned long of that width does.
int ScanHexFields(const char* text, size_t length, uint32_t* values, int count);

}  // namespace kestrel::tar
