#include "arj/arj_method4.h"

#include "arj/arj_window.h"

namespace kestrel::arj {
namespace {

constexpr unsigned kMaxLengthPrefix = 7;
constexpr unsigned kMaxDistancePrefix = 4;
constexpr unsigned kDistanceBaseWidth = 9;
constexpr unsigned kLiteralWidth = 8;
constexpr uint32_t kMatchLengthBias = 2;
constexpr uint32_t kTopWindowBit = 0x8000;

// Leading 1 bits of the window, at most limit; a 0 bit that ends a shorter
// run is dropped with them.
inline unsigned TakeUnaryPrefix(BitReader& reader, unsigned limit) {
  unsigned ones = 0;
  uint32_t window = reader.Window();
  while (ones < limit && (window & kTopWindowBit)) {
    ++ones;
    window <<= 1;
  }
  reader.FillBits(ones < limit ? ones + 1 : ones);
  return ones;
}

}  // namespace

uint32_t ReadMatchLength(BitReader& reader) {
  const unsigned ones = TakeUnaryPrefix(reader, kMaxLengthPrefix);
  if (ones == 0) return 0;
  // The bases are 1, 3, 7, ...: one more per 1 bit than the run before.
  return ((1u << ones) - 1) + reader.GetBits(ones);
}

uint32_t ReadMatchDistance(BitReader& reader) {
  const unsigned ones = TakeUnaryPrefix(reader, kMaxDistancePrefix);
  // The bases are 0, 512, 1536, 3584, 7680.
  const uint32_t base = ((1u << ones) - 1) << kDistanceBaseWidth;
  return base + reader.GetBits(kDistanceBaseWidth + ones);
}

DecodeResult DecodeMethod4(BitReader& reader, uint32_t originalSize, uint8_t* window, OutputSink& sink) {
  // Counted wide: a last match may pass originalSize, which must not wrap.
  uint64_t produced = 0;
  size_t r = 0;
  while (produced < originalSize) {
    const uint32_t c = ReadMatchLength(reader);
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
    int64_t from = static_cast<int64_t>(r) - ReadMatchDistance(reader) - 1;
    if (from < 0) from += kMethod4WindowSize;
    r = CopyMatch(window, kMethod4WindowSize, r, static_cast<size_t>(from), length, sink);
  }
  if (r > 0) sink.Write(window, r);
  return DecodeResult::kDone;
}

}  // namespace kestrel::arj
