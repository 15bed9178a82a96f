// Extracting the entry whose local header was read last: choosing the
// output (a new file, or a split entry's kept file), decoding through the
// output sink, stamping the file and checking its data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::arj {

// Writes the current entry to path and checks it. True when it was written
// and its data check passed, and for a chapter label.
bool ExtractEntry(const char* path);

// Whether the header read last continues the split entry whose file is
// kept open: a binary continuation of the same name that resumes where the
// kept file ends.
bool ContinuesSplitEntry();

// Whether the current entry may be decoded: not garbled, a known version,
// method and file type.
bool CheckEntry();

// Moves the archive past the compressed bytes not yet consumed, without
// changing that count.
void SkipEntryData();

// The sink of every decoder: the data check, then the output, if any.
void WriteOutput(const uint8_t* bytes, size_t count);

// Method 0. False when no copy buffer can be had.
bool CopyStored();

// Closes the engine's open output files; a failed get call leaves its
// partly written file on disk, closed.
void CloseEngineOutputs();

}  // namespace kestrel::arj
