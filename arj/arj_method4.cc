#include "arj/arj_method4.h"

#include <algorithm>
#include <cstring>

namespace kestrel::arj {
namespace {

constexpr unsigned kMaxLengthPrefix = 7;
constexpr unsigned kMaxDistancePrefix = 4;
constexpr unsigned kDistanceBaseWidth = 9;
constexpr unsigned kLiteralWidth = 8;
constexpr uint32_t kMatchLengthBias = 2;
// A literal is a 0 bit and its eight bits: the top nine bits of the window
// read below 256 exactly when the next element is one.
constexpr unsigned kLiteralElementWidth = 1 + kLiteralWidth;
constexpr uint32_t kLiteralElementLimit = 1u << kLiteralWidth;

// Leading 1 bits of the next 32 bits of the stream, at most limit.
inline unsigned LeadingOnes(uint32_t bits, unsigned limit) {
  const uint32_t zeros = ~bits;
  const unsigned ones = zeros == 0 ? 32u : static_cast<unsigned>(__builtin_clz(zeros));
  return ones < limit ? ones : limit;
}

// Bits of a unary prefix: its 1 bits and the 0 bit that ends a shorter run.
inline unsigned PrefixWidth(unsigned ones, unsigned limit) { return ones < limit ? ones + 1 : ones; }

// Reads a prefix of up to limit 1 bits and the plain bits after it (base
// width plus one per 1 bit) in one step; the whole element fits in the 32
// bits the reader always holds. Returns the plain bits and the 1 bits.
[[gnu::always_inline]] inline uint32_t ReadPrefixed(BitCursor& reader, unsigned limit, unsigned baseWidth, unsigned* ones) {
  const uint32_t bits = reader.Peek32();
  *ones = LeadingOnes(bits, limit);
  const unsigned prefix = PrefixWidth(*ones, limit);
  const unsigned width = baseWidth + *ones;
  const uint32_t value = width == 0 ? 0 : (bits << prefix) >> (32 - width);
  reader.Drop(prefix + width);
  return value;
}

// Inlined into the decoder's loop, so that the cursor stays in registers.
[[gnu::always_inline]] inline uint32_t MatchLength(BitCursor& bits) {
  unsigned ones = 0;
  const uint32_t plain = ReadPrefixed(bits, kMaxLengthPrefix, 0, &ones);
  // The bases are 0, 1, 3, 7, ...: one more per 1 bit than the run before.
  return ((1u << ones) - 1) + plain;
}

[[gnu::always_inline]] inline uint32_t MatchDistance(BitCursor& bits) {
  unsigned ones = 0;
  const uint32_t plain = ReadPrefixed(bits, kMaxDistancePrefix, kDistanceBaseWidth, &ones);
  // The bases are 0, 512, 1536, 3584, 7680.
  return (((1u << ones) - 1) << kDistanceBaseWidth) + plain;
}

}  // namespace

uint32_t ReadMatchLength(BitCursor& bits) { return MatchLength(bits); }

uint32_t ReadMatchDistance(BitCursor& bits) { return MatchDistance(bits); }

DecodeResult DecodeMethod4(BitReader& reader, uint32_t originalSize, uint8_t* buffer, OutputSink& sink) {
  FlatWindow window(buffer, kMethod4WindowSize);
  // Counted wide: a last match may pass originalSize, which must not wrap.
  uint64_t produced = 0;
  BitCursor bits(reader);
  uint8_t* out = window.Start();
  while (produced < originalSize) {
    // A match that starts before the stop is copied in full, into the slack.
    uint8_t* const stop = window.Start() + std::min<uint64_t>(originalSize - produced, FlatWindow::kRoom);
    while (out < stop) {
      bits.Refill();
      // A literal is taken whole, without counting a prefix.
      const uint32_t head = bits.Window() >> (16 - kLiteralElementWidth);
      if (head < kLiteralElementLimit) {
        bits.Drop(kLiteralElementWidth);
        *out++ = static_cast<uint8_t>(head);
        continue;
      }
      const uint32_t c = MatchLength(bits);
      const size_t back = MatchDistance(bits) + size_t{1};
      out = CopyMatch(out, back, c + kMatchLengthBias);
    }
    produced += static_cast<uint64_t>(out - window.Start());
    out = window.Flush(out, sink);
  }
  bits.Store();
  // The next entry starts writing at the window's first byte: the window
  // goes back into the order the format's circular window would have.
  // The room past the window is free by now and holds the copy.
  static_assert(FlatWindow::kRoom >= kMethod4WindowSize, "the room holds a copy of the window");
  const size_t position = static_cast<size_t>(produced % kMethod4WindowSize);
  uint8_t* const copy = window.Start();
  std::memcpy(copy, buffer, kMethod4WindowSize);
  std::memcpy(buffer, copy + kMethod4WindowSize - position, position);
  std::memcpy(buffer + position, copy, kMethod4WindowSize - position);
  return DecodeResult::kDone;
}

}  // namespace kestrel::arj
