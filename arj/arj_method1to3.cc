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

// Bytes one step may need in the input buffer to refill from it alone: a
// refill before its symbol and one after a match's distance.
constexpr size_t kStepBytes = BitCursor::kMostBytesTaken + BitCursor::kBytesPerRefill;

// Decodes one symbol: a literal, or a match copied in full. False for a bad
// code or a distance outside the window. The cursor holds at least 16 bits
// before and after: a symbol takes at most 16 of the bits after a refill,
// and a match refills again after its distance. With kFromBuffer the caller
// has seen kStepBytes in the input buffer, and the step makes no call, so
// that the loop around it keeps its state in registers.
template <bool kFromBuffer>
[[gnu::always_inline]] inline bool DecodeStep(BitCursor& bits, const HuffmanTables& tables, uint8_t*& out,
                                              uint64_t position) {
  uint32_t entry;
  if (kFromBuffer) {
    // The lookup goes before the refill, which leaves the top bits as
    // they are and so runs beside it.
    entry = PeekSymbolEntry(bits, tables);
    bits.RefillFromBuffer();
  } else {
    bits.Refill();
    entry = PeekSymbolEntry(bits, tables);
  }
  const int c = TakeSymbol(bits, tables, entry);
  if (c < 0) return false;
  if (c < kLiteralLimit) {
    *out++ = static_cast<uint8_t>(c);
    return true;
  }
  const int32_t distance = DecodeDistance(bits, tables);
  const size_t back = distance < 0 ? 0 : MatchBack(static_cast<uint32_t>(distance), position);
  if (back == 0) return false;
  out = CopyMatch(out, back, static_cast<size_t>(c - kMatchLengthBias));
  if (kFromBuffer) {
    bits.RefillFromBuffer();
  } else {
    bits.Refill();
  }
  return true;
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
  bool good = true;
  while (remaining > 0 && good) {
    // A match that starts before the stop is copied in full, into the slack.
    uint8_t* const stop = window.Start() + std::min<int64_t>(remaining, FlatWindow::kRoom);
    while (out < stop && good) {
      if (blockLeft == 0) {
        bits.Store();
        good = PrepareBlock(reader, *tables);
        bits.Load();
        bits.Refill();
        if (!good) break;
        blockLeft = tables->blockCount;
      }
      // Steps from the buffered input for as long as it lasts, then one that
      // may read more or run past the entry's bytes.
      while (good && out < stop && blockLeft != 0 && bits.BufferedBytes() >= kStepBytes) {
        --blockLeft;
        good = DecodeStep<true>(bits, *tables, out, handedOn + static_cast<uint64_t>(out - window.Start()));
      }
      if (good && out < stop && blockLeft != 0) {
        --blockLeft;
        good = DecodeStep<false>(bits, *tables, out, handedOn + static_cast<uint64_t>(out - window.Start()));
      }
    }
    const size_t produced = static_cast<size_t>(out - window.Start());
    remaining -= static_cast<int64_t>(produced);
    handedOn += produced;
    out = window.Flush(out, sink);
  }
  bits.Store();
  return good ? DecodeResult::kDone : DecodeResult::kBadCode;
}

}  // namespace kestrel::arj
