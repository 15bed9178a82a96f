// Copying a match inside a circular window and handing full windows on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arj/arj_output_sink.h"

namespace kestrel::arj {

// Copies length bytes from position from to position to in a window of
// size bytes (both positions inside it), handing the whole window to the
// sink each time the write position wraps. Returns the new write position.
inline size_t CopyMatch(uint8_t* window, size_t size, size_t to, size_t from, size_t length, OutputSink& sink) {
  // Neither position wraps: one run (bytes a match makes itself repeat, so a
  // source that overlaps the destination is copied forward byte by byte).
  if (from < to && to + length < size) {
    uint8_t* out = window + to;
    const uint8_t* in = window + from;
    if (to - from >= 8) {
      // Eight bytes a step never reads a byte this copy has yet to write;
      // nothing past the match is touched, since those bytes still hold
      // the window's older data.
      size_t n = 0;
      for (; n + 8 <= length; n += 8) std::memcpy(out + n, in + n, 8);
      for (; n < length; ++n) out[n] = in[n];
    } else {
      for (size_t n = 0; n < length; ++n) out[n] = in[n];
    }
    return to + length;
  }
  for (size_t n = 0; n < length; ++n) {
    window[to] = window[from];
    if (++to == size) {
      sink.Write(window, size);
      to = 0;
    }
    if (++from == size) from = 0;
  }
  return to;
}

}  // namespace kestrel::arj
