// Where a decoder hands its output: extraction's sink adds the bytes to the
// data check and writes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::arj {

class OutputSink {
 public:
  virtual void Write(const uint8_t* bytes, size_t count) = 0;

 protected:
  ~OutputSink() = default;
};

// How a decoder ended. A bad code is not an error of its own: the bytes
// decoded so far reach the sink and the entry's data check fails.
enum class DecodeResult { kDone, kBadCode, kNoMemory };

}  // namespace kestrel::arj
