// Finding the next header after a damaged one. A header that fails its read
// leaves no trustworthy size behind it, so the walk looks further on for the
// next header that checks out rather than reading on every few bytes.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kestrel::arj {

// Looks from file offset from on for the header identifier followed by a
// header that a read would accept: a basic header whose check value matches,
// or the end-of-archive marker. True with the archive positioned at it;
// false when the file ends first, or when the candidates cost more checking
// than the bytes passed over justify (a file made of near-headers).
bool SeekNextArjHeader(std::FILE* archive, int64_t from);

}  // namespace kestrel::arj
