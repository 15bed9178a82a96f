// ARJ method 4: LZ77 over a 32768-byte window with fixed variable-length
// codes for lengths and distances.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arj/arj_bit_cursor.h"
#include "arj/arj_bit_reader.h"
#include "arj/arj_output_sink.h"
#include "arj/arj_window.h"

namespace kestrel::arj {

constexpr size_t kMethod4WindowSize = 32768;
// The window and the room the decoder writes new output into.
constexpr size_t kMethod4BufferSize = FlatWindow::BufferSize(kMethod4WindowSize);

// 0 for a literal, else a match length minus 2 (1 to 254). Takes at most
// 14 bits.
uint32_t ReadMatchLength(BitCursor& bits);
// 0 to 15871. Takes at most 17 bits.
uint32_t ReadMatchDistance(BitCursor& bits);

// Decodes originalSize bytes from a started reader into the sink through
// buffer (kMethod4BufferSize bytes, kept by the caller between entries:
// its first kMethod4WindowSize bytes are the window, which a new entry
// starts writing at its first byte). Distances cannot leave the window, so
// a corrupt stream only decodes into wrong bytes.
DecodeResult DecodeMethod4(BitReader& reader, uint32_t originalSize, uint8_t* buffer, OutputSink& sink);

}  // namespace kestrel::arj
