// Reading one ARJ header (main or local) with its strings and extended
// headers into the engine state.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kestrel::arj {

// Reads the header at the archive's position into Engine().header, its name
// into entryName and its comment into the handle's comment buffer, leaving
// the archive at the entry's data (or, for a main header, at the first
// local header). False at the end-of-archive marker (nothing raised) or on
// failure (an error raised).
bool ReadArjHeader(bool isMain, std::FILE* archive);

// A UNIX time as a DOS date and time in the given zone; years before 1980
// wrap in the top seven bits.
uint32_t UnixTimeToDos(uint32_t unixTime, long secondsWest, bool hasDaylightSaving);

}  // namespace kestrel::arj
