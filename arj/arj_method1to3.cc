#include "arj/arj_method1to3.h"

#include <memory>
#include <new>

#include "arj/arj_huffman.h"
#include "arj/arj_window.h"

namespace kestrel::arj {
namespace {

constexpr int kLiteralLimit = 256;
constexpr int kMatchLengthBias = 253;  // symbol 256 is a match of 3 bytes

}  // namespace

DecodeResult DecodeMethod1to3(BitReader& reader, uint32_t originalSize, OutputSink& sink) {
  std::unique_ptr<uint8_t[]> window(new (std::nothrow) uint8_t[kMethod1to3WindowSize]());
  std::unique_ptr<HuffmanTables> tables(new (std::nothrow) HuffmanTables());
  if (!window || !tables) return DecodeResult::kNoMemory;
  tables->blockCount = 0;

  // Stores into the window never touch the reader or the tables.
  uint8_t* __restrict const w = window.get();
  int64_t remaining = static_cast<int32_t>(originalSize);
  size_t r = 0;
  DecodeResult result = DecodeResult::kDone;
  while (remaining > 0) {
    const int c = DecodeSymbol(reader, *tables);
    if (c < 0) {
      result = DecodeResult::kBadCode;
      break;
    }
    if (c < kLiteralLimit) {
      w[r] = static_cast<uint8_t>(c);
      --remaining;
      if (++r == kMethod1to3WindowSize) {
        sink.Write(w, kMethod1to3WindowSize);
        r = 0;
      }
      continue;
    }
    const size_t length = static_cast<size_t>(c - kMatchLengthBias);
    remaining -= static_cast<int64_t>(length);
    const int32_t distance = DecodeDistance(reader, *tables);
    if (distance < 0) {
      result = DecodeResult::kBadCode;
      break;
    }
    int64_t from = static_cast<int64_t>(r) - distance - 1;
    if (from < 0) from += kMethod1to3WindowSize;
    if (from < 0) {  // farther back than the window reaches
      result = DecodeResult::kBadCode;
      break;
    }
    r = CopyMatch(w, kMethod1to3WindowSize, r, static_cast<size_t>(from), length, sink);
  }
  if (r > 0) sink.Write(w, r);
  return result;
}

}  // namespace kestrel::arj
