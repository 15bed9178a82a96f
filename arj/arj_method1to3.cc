#include "arj/arj_method1to3.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "arj/arj_bit_cursor.h"
#include "arj/arj_huffman.h"
#include "arj/arj_window.h"

namespace kestrel::arj {
namespace {

constexpr int kLiteralLimit = 256;
constexpr int kMatchLengthBias = 253;  // symbol 256 is a match of 3 bytes
constexpr size_t kWindowSize = kMethod1to3WindowSize;

// How far behind the write position a match's source lies, or 0 when it
// lies outside the window. The format's window is circular: a distance past
// its size reaches around to the bytes written since the write position
// last wrapped, and no farther.
size_t MatchBack(uint32_t distance, uint64_t position) {
  if (distance < kWindowSize) return distance + 1;
  const size_t aroundTheWindow = distance + 1 - kWindowSize;
  return aroundTheWindow <= position % kWindowSize ? aroundTheWindow : 0;
}

}  // namespace

DecodeResult DecodeMethod1to3(BitReader& reader, uint32_t originalSize, OutputSink& sink) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[FlatWindow::BufferSize(kWindowSize)]);
  std::unique_ptr<HuffmanTables> tables(new (std::nothrow) HuffmanTables());
  if (!buffer || !tables) return DecodeResult::kNoMemory;
  // A match may reach before the first byte, into a window of zeros; the
  // room is written before it is read.
  std::memset(buffer.get(), 0, kWindowSize);

  FlatWindow window(buffer.get(), kWindowSize);
  int64_t remaining = static_cast<int32_t>(originalSize);
  uint64_t handedOn = 0;  // bytes written before the current room
  uint32_t blockLeft = 0;
  BitCursor bits(reader);
  uint8_t* out = window.Start();
  DecodeResult result = DecodeResult::kDone;
  while (remaining > 0 && result == DecodeResult::kDone) {
    // A match that starts before the stop is copied in full, into the slack.
    uint8_t* const stop = window.Start() + std::min<int64_t>(remaining, FlatWindow::kRoom);
    while (out < stop) {
      bits.Refill();
      if (blockLeft == 0) {
        bits.Store();
        const bool read = PrepareBlock(reader, *tables);
        bits.Load();
        bits.Refill();
        if (!read) {
          result = DecodeResult::kBadCode;
          break;
        }
        blockLeft = tables->blockCount;
      }
      --blockLeft;
      const int c = DecodeSymbol(bits, *tables);
      if (c < 0) {
        result = DecodeResult::kBadCode;
        break;
      }
      if (c < kLiteralLimit) {
        *out++ = static_cast<uint8_t>(c);
        continue;
      }
      const int32_t distance = DecodeDistance(bits, *tables);
      const size_t back = distance < 0 ? 0 : MatchBack(static_cast<uint32_t>(distance),
                                                       handedOn + static_cast<uint64_t>(out - window.Start()));
      if (back == 0) {
        result = DecodeResult::kBadCode;
        break;
      }
      out = CopyMatch(out, back, static_cast<size_t>(c - kMatchLengthBias));
    }
    const size_t produced = static_cast<size_t>(out - window.Start());
    remaining -= static_cast<int64_t>(produced);
    handedOn += produced;
    out = window.Flush(out, sink);
  }
  bits.Store();
  return result;
}

}  // namespace kestrel::arj
