// Code page data: bytes 0x80-0xFF of each supported single-byte code page as
// Unicode code points (bytes below 0x80 are ASCII in all of them).
#pragma once

namespace kestrel::platform {

// Null for a code page the build does not carry.
const char16_t* UpperHalfOf(int code_page);

}  // namespace kestrel::platform
