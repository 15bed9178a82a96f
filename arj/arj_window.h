// The output of both ARJ decoders goes into one flat buffer: a window's
// worth of earlier output (the history) followed by room for new output.
// Matches then never wrap, and a copy may run a few bytes past its end into
// room that is not written yet. When the room fills, the new output goes to
// the sink and its last window's worth becomes the history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arj/arj_output_sink.h"

namespace kestrel::arj {

constexpr size_t kLongestMatch = 256;
constexpr size_t kCopyStep = 8;

class FlatWindow {
 public:
  static constexpr size_t kRoom = 64 * 1024;
  // Past the room: the longest match started at its last byte, plus a step.
  static constexpr size_t kSlack = kLongestMatch + kCopyStep;

  static constexpr size_t BufferSize(size_t windowSize) { return windowSize + kRoom + kSlack; }

  // buffer holds BufferSize(windowSize) bytes, the history at its start.
  FlatWindow(uint8_t* buffer, size_t windowSize) : buffer_(buffer), windowSize_(windowSize) {}

  uint8_t* Start() const { return buffer_ + windowSize_; }

  // Hands the output from Start() to end to the sink and keeps its last
  // window's worth as the history. Returns the new write position.
  uint8_t* Flush(uint8_t* end, OutputSink& sink) {
    const size_t count = static_cast<size_t>(end - Start());
    if (count == 0) return end;
    sink.Write(Start(), count);
    std::memmove(buffer_, end - windowSize_, windowSize_);
    return Start();
  }

 private:
  uint8_t* buffer_;
  size_t windowSize_;
};

// Copies a match of length bytes from back bytes behind out (back at least
// 1, at most the window) and returns the position after it. Bytes a match
// makes itself repeat, so a source that overlaps is copied forward; in
// steps of eight when the source stays that far behind, which may write up
// to seven bytes past the match.
inline uint8_t* CopyMatch(uint8_t* out, size_t back, size_t length) {
  const uint8_t* in = out - back;
  if (back >= kCopyStep) {
    for (size_t n = 0; n < length; n += kCopyStep) std::memcpy(out + n, in + n, kCopyStep);
  } else if (back == 1) {
    std::memset(out, *in, length);
  } else {
    for (size_t n = 0; n < length; ++n) out[n] = in[n];
  }
  return out + length;
}

}  // namespace kestrel::arj
