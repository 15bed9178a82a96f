// Writing in text mode as DOS and Windows do: every line feed is written as
// carriage return and line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kestrel::platform {

// Returns how many of the count bytes were written whole (count on success).
size_t WriteTextMode(std::FILE* file, const uint8_t* bytes, size_t count);

}  // namespace kestrel::platform
