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

// GNU tar writes a number too large for a field's octal digits (and a
// negative time) in base 256: the first byte has its top bit set, and the
// field is a big-endian two's-complement number of its other 7 + 8 x
// (length - 1) bits.
inline bool IsBase256(unsigned char first) { return (first & 0x80) != 0; }
// False when the number does not fit in 64 bits.
bool ParseBase256(const unsigned char* field, size_t length, int64_t* value);

// A tar number field read strictly: base 256, or octal digits between
// optional blanks, ended by a zero byte (nothing behind it is looked at) or
// the field's end; no digits read as 0. False for any other byte and for a
// number beyond 63 bits.
bool ParseTarNumber(const unsigned char* field, size_t length, int64_t* value);

// Only decimal digits, at least one and at most 18 (so never beyond the
// signed 64-bit range); false for anything else.
bool ParseDecimal(const char* text, size_t length, int64_t* value);

}  // namespace kestrel::tar
