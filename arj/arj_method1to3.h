// ARJ methods 1 to 3: LZ77 over a 26624-byte window with Huffman codes sent
// at the start of every block.
#pragma once

#include <cstdint>

#include "arj/arj_bit_reader.h"
#include "arj/arj_output_sink.h"

namespace kestrel::arj {

constexpr size_t kMethod1to3WindowSize = 26624;

// Decodes originalSize bytes (read as a signed number: 2^31 or more decodes
// nothing) from a started reader into the sink. A match is always copied in
// full, so the sink may get a few bytes more than originalSize.
DecodeResult DecodeMethod1to3(BitReader& reader, uint32_t originalSize, OutputSink& sink);

}  // namespace kestrel::arj
