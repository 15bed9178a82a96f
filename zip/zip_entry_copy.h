// Streams an entry's decoded data into a new temporary file.
#pragma once

#include <cstdint>
#include <vector>

#include "zip/zip_entry_data.h"

namespace kestrel::zip {

// Large enough that zlib inflates in long runs: with small output chunks it
// copies nearly every byte into its window a second time.
constexpr size_t kCopyBufferSize = 256 * 1024;
using CopyBuffer = std::vector<char>;

// Creates path as a new file (never through what already holds the name),
// writes data into it through buffer, closes data and checks that all
// recorded bytes came out. Returns a ZIP status; on any failure after the
// file was created it is removed again.
int WriteEntry(EntryData& data, const char* path, uint64_t recorded_size, CopyBuffer& buffer);

}  // namespace kestrel::zip
