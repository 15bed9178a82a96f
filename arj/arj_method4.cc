#include "arj/arj_method4.h"

#include "arj/arj_window.h"

namespace kestrel::arj {
namespace {

constexpr unsigned kMaxLengthPrefix = 7;
constexpr unsigned kMaxDistancePrefix = 4;
constexpr unsigned kDistanceBaseWidth = 9;
constexpr unsigned kLiteralWidth = 8;
constexpr uint32_t kMatchLengthBias = 2;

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
inline uint32_t ReadPrefixed(BitReader& reader, unsigned limit, unsigned baseWidth, unsigned* ones) {
  const uint32_t bits = reader.Peek32();
  *ones = LeadingOnes(bits, limit);
  const unsigned prefix = PrefixWidth(*ones, limit);
  const unsigned width = baseWidth + *ones;
  const uint32_t value = width == 0 ? 0 : (bits << prefix) >> (32 - width);
  reader.FillBits(prefix + width);
  return value;
}

inline uint32_t MatchLength(BitReader& reader) {
  unsigned ones = 0;
  const uint32_t plain = ReadPrefixed(reader, kMaxLengthPrefix, 0, &ones);
  // The bases are 0, 1, 3, 7, ...: one more per 1 bit than the run before.
  return ((1u << ones) - 1) + plain;
}

inline uint32_t MatchDistance(BitReader& reader) {
  unsigned ones = 0;
  const uint32_t plain = ReadPrefixed(reader, kMaxDistancePrefix, kDistanceBaseWidth, &ones);
  // The bases are 0, 512, 1536, 3584, 7680.
  return (((1u << ones) - 1) << kDistanceBaseWidth) + plain;
}

}  // namespace

uint32_t ReadMatchLength(BitReader& reader) { return MatchLength(reader); }

uint32_t ReadMatchDistance(BitReader& reader) { return MatchDistance(reader); }

DecodeResult DecodeMethod4(BitReader& reader, uint32_t originalSize, uint8_t* __restrict window, OutputSink& sink) {
  // Counted wide: a last match may pass originalSize, which must not wrap.
  uint64_t produced = 0;
  size_t r = 0;
  while (produced < originalSize) {
    const uint32_t c = MatchLength(reader);
    if (c == 0) {
      window[r] = static_cast<uint8_t>(reader.Window() >> kLiteralWidth);
      reader.FillBits(kLiteralWidth);
      ++produced;
      if (++r == kMethod4WindowSize) {
        sink.Write(window, kMethod4WindowSize);
        r = 0;
      }
      continue;
    }
    const size_t length = c + kMatchLengthBias;
    produced += length;
    int64_t from = static_cast<int64_t>(r) - MatchDistance(reader) - 1;
    if (from < 0) from += kMethod4WindowSize;
    r = CopyMatch(window, kMethod4WindowSize, r, static_cast<size_t>(from), length, sink);
  }
  if (r > 0) sink.Write(window, r);
  return DecodeResult::kDone;
}

}  // namespace kestrel::arj
