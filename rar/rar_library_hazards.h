// Headers the RAR library is known to crash on. The library reads every
// header of a volume itself, and a crash inside it would take the host
// process down: a volume holding such a header is read only up to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::rar {

// Whether the extra area of a RAR 5.0 main archive header (size bytes) is
// one the library cannot read without crashing: a metadata record that
// says it holds the archive's name and gives it no characters, or no
// length before the area ends. The library, as shipped, reads through a
// null pointer there (found by fuzzing; its own command-line tool crashes
// the same way).
bool MainExtraAreaCrashesLibrary(const unsigned char* extra, size_t size);

// The quick-open offsets that the locator records of a main header's extra
// area give, read as the library reads them. Processing the main header,
// the library reads the block that far behind the header's start, wherever
// that is (in an entry's data, too), and would crash on a main header there
// just the same.
std::vector<uint64_t> QuickOpenOffsets(const unsigned char* extra, size_t size);

}  // namespace kestrel::rar
