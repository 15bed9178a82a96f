// Streams the reader's open current entry into a new file.
#pragma once

#include <minizip/unzip.h>

#include <cstdint>

namespace kestrel::zip {

// Creates path, writes the open entry's data into it, closes the entry and
// checks it. Returns a ZIP status; on any failure no file remains at path.
int WriteOpenEntry(unzFile reader, const char* path, uint64_t recorded_size);

}  // namespace kestrel::zip
