// ARJ method 4: LZ77 over a 32768-byte window with fixed variable-length
// codes for lengths and distances.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arj/arj_bit_reader.h"
#include "arj/arj_output_sink.h"

namespace kestrel::arj {

constexpr size_t kMethod4WindowSize = 32768;

// 0 for a literal, else a match length minus 2 (1 to 254).
uint32_t ReadMatchLength(BitReader& reader);
// 0 to 15871.
uint32_t ReadMatchDistance(BitReader& reader);

// Decodes originalSize bytes from a started reader into the sink through
// window (kMethod4WindowSize bytes, kept by the caller between entries).
// Distances cannot leave the window, so a corrupt stream only decodes into
// wrong bytes.
DecodeResult DecodeMethod4(BitReader& reader, uint32_t originalSize, uint8_t* window, OutputSink& sink);

}  // namespace kestrel::arj
