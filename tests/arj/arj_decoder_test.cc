// The decoders on hand-made bit streams: the corners of both stream formats
// and the bounds a corrupt stream runs into.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "arj/arj_bit_cursor.h"
#include "arj/arj_bit_reader.h"
#include "arj/arj_huffman.h"
#include "arj/arj_method1to3.h"
#include "arj/arj_method4.h"
#include "tests/support/test_support.h"

namespace kestrel::arj {
namespace {

using test::BytesStream;

class BitWriter {
 public:
  BitWriter& Put(uint32_t value, unsigned width) {
    for (unsigned bit = width; bit-- > 0;) {
      if (used_ == 0) bytes_.push_back('\0');
      if ((value >> bit) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> used_));
      used_ = (used_ + 1) % 8;
    }
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  unsigned used_ = 0;
};

struct StringSink final : OutputSink {
  void Write(const uint8_t* bytes, size_t count) override { data.append(reinterpret_cast<const char*>(bytes), count); }
  std::string data;
};

struct Decoded {
  DecodeResult result;
  std::string data;
  uint32_t taken;
};

enum class Method { k1to3, k4 };

// kept stands for the method-4 buffer an engine keeps between entries.
Decoded Decode(Method method, std::string stream, uint32_t original_size, std::vector<uint8_t>* kept = nullptr) {
  const BytesStream file(stream);
  auto reader = std::make_unique<BitReader>();
  reader->Start(file.get(), static_cast<uint32_t>(stream.size()));
  StringSink sink;
  std::vector<uint8_t> fresh(kMethod4BufferSize);
  uint8_t* buffer = kept != nullptr ? kept->data() : fresh.data();
  const DecodeResult result = method == Method::k4 ? DecodeMethod4(*reader, original_size, buffer, sink)
                                                   : DecodeMethod1to3(*reader, original_size, sink);
  const uint32_t taken = reader->BytesTaken();
  return {result, sink.data, taken};
}

// A block whose three codes each have a single symbol and cost no bits.
BitWriter& SingleSymbolBlock(BitWriter& bits, uint16_t count, uint16_t symbol, uint16_t distance_class) {
  return bits.Put(count, 16).Put(0, 5).Put(0, 5).Put(0, 9).Put(symbol, 9).Put(0, 5).Put(distance_class, 5);
}

// The bits of stream from bit offset on, most significant first.
uint32_t BitsAt(const std::string& stream, size_t offset, unsigned width) {
  uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i, ++offset) {
    value = (value << 1) | ((static_cast<uint8_t>(stream[offset / 8]) >> (7 - offset % 8)) & 1);
  }
  return value;
}

TEST(BitCursor, TakesOverFromTheReaderAtEveryAlignmentAndHandsBack) {
  std::string stream;
  for (int i = 0; i < 256; ++i) stream.push_back(static_cast<char>(i * 37 + 11));
  for (unsigned width = 1; width <= 16; ++width) {
    for (unsigned reads = 1; reads <= 12; ++reads) {
      const BytesStream file(stream);
      auto reader = std::make_unique<BitReader>();
      reader->Start(file.get(), static_cast<uint32_t>(stream.size()));
      size_t offset = 0;
      for (unsigned r = 0; r < reads; ++r, offset += width) reader->GetBits(width);
      {
        BitCursor cursor(*reader);
        cursor.Refill();
        EXPECT_EQ(cursor.Take(16), BitsAt(stream, offset, 16)) << width << " x " << reads;
        EXPECT_EQ(cursor.Take(15), BitsAt(stream, offset + 16, 15)) << width << " x " << reads;
        cursor.Store();
      }
      offset += 31;
      EXPECT_EQ(reader->GetBits(16), BitsAt(stream, offset, 16)) << width << " x " << reads;
    }
  }
}

TEST(Method4, LiteralThenMatchAtDistanceZeroRepeatsIt) {
  BitWriter bits;
  bits.Put(0, 1).Put('A', 8);              // literal
  bits.Put(0b10, 2).Put(0, 1);             // length code 1: a match of 3
  bits.Put(0, 1).Put(0, 9);                // distance 0
  const Decoded out = Decode(Method::k4, bits.bytes(), 4);
  EXPECT_EQ(out.data, "AAAA");
}

TEST(Method4, SevenOnesAreFollowedDirectlyBySevenPlainBits) {
  BitWriter bits;
  bits.Put(0, 1).Put('B', 8);
  bits.Put(0x7F, 7).Put(0, 7);  // 127: a match of 129, no 0 bit after the seventh 1
  bits.Put(0, 1).Put(0, 9);
  const Decoded out = Decode(Method::k4, bits.bytes(), 130);
  EXPECT_EQ(out.data, std::string(130, 'B'));
}

TEST(Method4, LongestDistanceStaysInsideTheWindow) {
  BitWriter bits;
  bits.Put(0, 1).Put('C', 8);
  bits.Put(0b10, 2).Put(0, 1);
  bits.Put(0b1111, 4).Put(0x1FFF, 13);  // 15871, far before the first byte
  const Decoded out = Decode(Method::k4, bits.bytes(), 4);
  EXPECT_EQ(out.data.size(), 4u);
  EXPECT_EQ(out.data[0], 'C');
}

TEST(Method4, NextEntryReachesBackIntoTheWindowAsLeftInCircularOrder) {
  // 16896 bytes 'A', then "BC": the window's slots 16896 and 16897.
  BitWriter first;
  first.Put(0, 1).Put('A', 8);
  for (int i = 0; i < 65; ++i) first.Put(0x7F, 7).Put(127, 7).Put(0, 1).Put(0, 9);  // 256 more
  first.Put(0x7F, 7).Put(126, 7).Put(0, 1).Put(0, 9);                                // 255 more
  first.Put(0, 1).Put('B', 8).Put(0, 1).Put('C', 8);
  std::vector<uint8_t> kept(kMethod4BufferSize);
  ASSERT_EQ(Decode(Method::k4, first.bytes(), 16898, &kept).data.size(), 16898u);

  // The next entry writes from slot 0 again: 15872 back is slot 16896.
  BitWriter second;
  second.Put(0b10, 2).Put(0, 1).Put(0b1111, 4).Put(0x1FFF, 13);
  EXPECT_EQ(Decode(Method::k4, second.bytes(), 3, &kept).data, std::string("BC\0", 3));
}

TEST(Method4, EmptyEntryTakesOnlyTheReadersStart) {
  const Decoded out = Decode(Method::k4, std::string(10, '\xFF'), 0);
  EXPECT_EQ(out.data, "");
  EXPECT_EQ(out.taken, 2u);
}

TEST(Method1to3, SingleSymbolCodesCostNoBits) {
  BitWriter bits;
  SingleSymbolBlock(bits, 10, 'A', 0);
  const Decoded out = Decode(Method::k1to3, bits.bytes(), 10);
  EXPECT_EQ(out.result, DecodeResult::kDone);
  EXPECT_EQ(out.data, std::string(10, 'A'));
}

TEST(Method1to3, BlockCountZeroMeans65536Symbols) {
  BitWriter bits;
  SingleSymbolBlock(bits, 0, 'A', 0);
  // The stream then runs dry: the next block is all zero bits, whose only
  // symbol is the byte 0.
  const Decoded out = Decode(Method::k1to3, bits.bytes(), 70000);
  ASSERT_EQ(out.data.size(), 70000u);
  EXPECT_EQ(out.data.substr(0, 65536), std::string(65536, 'A'));
  EXPECT_EQ(out.data.substr(65536), std::string(70000 - 65536, '\0'));
}

TEST(Method1to3, EmptyAndNegativeSizesDecodeNothing) {
  BitWriter bits;
  SingleSymbolBlock(bits, 10, 'A', 0);
  EXPECT_EQ(Decode(Method::k1to3, bits.bytes(), 0).data, "");
  EXPECT_EQ(Decode(Method::k1to3, bits.bytes(), 0x80000000u).data, "");
}

TEST(Method1to3, DistancePastTheWindowReachesAroundToTheBytesSinceItsWrap) {
  // 26631 bytes: the window has wrapped and been written 7 bytes into again.
  auto stream = [](uint32_t extra_bits) {
    BitWriter bits;
    SingleSymbolBlock(bits, 26630, 'A', 0);
    SingleSymbolBlock(bits, 1, 'B', 0);
    SingleSymbolBlock(bits, 1, 256, 15).Put(extra_bits, 14);  // a match of 3 at 16384 + extra
    return bits.bytes();
  };
  const std::string before = std::string(26630, 'A') + "B";
  const Decoded one_back = Decode(Method::k1to3, stream(10240), 26634);  // 26624: 1 back
  EXPECT_EQ(one_back.result, DecodeResult::kDone);
  EXPECT_EQ(one_back.data, before + "BBB");
  EXPECT_EQ(Decode(Method::k1to3, stream(10241), 26634).data, before + "ABA");
  EXPECT_EQ(Decode(Method::k1to3, stream(10246), 26634).data, before + "AAA");  // as far as it reaches
  const Decoded eight_back = Decode(Method::k1to3, stream(10247), 26634);
  EXPECT_EQ(eight_back.result, DecodeResult::kBadCode);
  EXPECT_EQ(eight_back.data, before);
}

TEST(Method1to3, OutputPastOneWindowArrivesWhole) {
  BitWriter bits;
  SingleSymbolBlock(bits, 30000, 'W', 0);
  EXPECT_EQ(Decode(Method::k1to3, bits.bytes(), 30000).data, std::string(30000, 'W'));
}

// A block whose symbol code has 'A' as 0 and a match of 3 as 1, and whose
// distances are all of class 16 (32768 and more: outside the window); 76
// bits long.
BitWriter& OneBitBlock(BitWriter& bits, uint16_t count) {
  // The code-length code: 2 (20 or more zeros) as 0 and 3 (length 1) as 1.
  bits.Put(count, 16).Put(4, 5).Put(0, 3).Put(0, 3).Put(1, 3).Put(0, 2).Put(1, 3);
  // 257 symbol lengths: 65 zeros, 1 ('A'), 190 zeros, 1 (symbol 256).
  bits.Put(257, 9).Put(0, 1).Put(65 - 20, 9).Put(1, 1).Put(0, 1).Put(190 - 20, 9).Put(1, 1);
  return bits.Put(0, 5).Put(16, 5);
}

TEST(Method1to3, LongStreamsTakeTheirBitsExactlyAndStopAtABadDistance) {
  constexpr uint32_t kLiterals = 1000;
  constexpr uint32_t kBlockBits = 76;
  const std::string padding(200, '\0');
  BitWriter bits;
  OneBitBlock(bits, 2000);
  for (uint32_t i = 0; i < kLiterals; ++i) bits.Put(0, 1);
  const std::string literals = bits.bytes();
  const Decoded done = Decode(Method::k1to3, literals + padding, kLiterals);
  EXPECT_EQ(done.result, DecodeResult::kDone);
  EXPECT_EQ(done.data, std::string(kLiterals, 'A'));
  EXPECT_EQ(done.taken, 2 + (kBlockBits + kLiterals + 7) / 8);

  bits.Put(1, 1).Put(0, 15);  // a match of 3 at 32768
  const Decoded bad = Decode(Method::k1to3, bits.bytes() + padding, kLiterals + 3);
  EXPECT_EQ(bad.result, DecodeResult::kBadCode);
  EXPECT_EQ(bad.data, std::string(kLiterals, 'A'));
  EXPECT_EQ(bad.taken, 2 + (kBlockBits + kLiterals + 16 + 7) / 8);
}

// Each stream breaks one bound of the format; decoding stops as a bad code
// with the bytes decoded so far.
struct BadStream {
  const char* name;
  BitWriter bits;
  std::string decoded_before;
};

std::vector<BadStream> BadStreams() {
  std::vector<BadStream> streams;
  {
    BitWriter bits;
    bits.Put(5, 16).Put(0, 5).Put(0, 5).Put(511, 9);  // 511 symbol lengths
    streams.push_back({"symbol count above 510", bits, ""});
  }
  {
    BitWriter bits;
    // One small length of 7 + 13 ones = 20.
    bits.Put(5, 16).Put(1, 5).Put(7, 3).Put(0x1FFF, 13).Put(0, 16);
    streams.push_back({"small length above 16", bits, ""});
  }
  {
    BitWriter bits;
    // Code-length code: symbols 0 and 2 with one bit each; then 510 symbol
    // lengths starting with a run of 20 + 511 zeros.
    bits.Put(5, 16).Put(3, 5).Put(1, 3).Put(0, 3).Put(1, 3).Put(0, 2);
    bits.Put(510, 9).Put(1, 1).Put(511, 9);
    streams.push_back({"zero run past 510", bits, ""});
  }
  {
    BitWriter bits;
    // Every symbol a match of 3 at a distance class 16 (32768 and more).
    SingleSymbolBlock(bits, 5, 256, 16).Put(0x7FFF, 15);
    streams.push_back({"distance outside the window", bits, ""});
  }
  {
    BitWriter bits;
    // Two literals, then a second block whose code-length code is
    // incomplete: one symbol of length 1.
    SingleSymbolBlock(bits, 2, 'Z', 0);
    bits.Put(5, 16).Put(1, 5).Put(1, 3);
    streams.push_back({"incomplete code", bits, "ZZ"});
  }
  return streams;
}

TEST(Method1to3, CorruptStreamsEndAsABadCode) {
  for (const BadStream& stream : BadStreams()) {
    const Decoded out = Decode(Method::k1to3, stream.bits.bytes(), 1000);
    EXPECT_EQ(out.result, DecodeResult::kBadCode) << stream.name;
    EXPECT_EQ(out.data, stream.decoded_before) << stream.name;
  }
}

TEST(BuildDecodeTable, AcceptsOnlyCompleteCodes) {
  struct Case {
    std::vector<uint8_t> lengths;
    bool good;
  };
  const Case cases[] = {
      {{1, 1}, true},
      {{1, 2, 2}, true},
      {{1, 2}, false},          // incomplete
      {{1, 1, 1}, false},       // over-subscribed
      {{0, 0, 0}, true},        // no code at all rewrites nothing
      {{16, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, true},  // the tree below the table
      {{17, 17}, false},        // longer than 16 bits
  };
  for (const Case& c : cases) {
    auto tables = std::make_unique<HuffmanTables>();
    std::vector<uint8_t> lengths = c.lengths;
    lengths.resize(kSmallCount, 0);
    EXPECT_EQ(BuildDecodeTable(*tables, static_cast<unsigned>(c.lengths.size()), lengths.data(), kSmallTableBits,
                               tables->smallTable, kSmallTableSize),
              c.good)
        << testing::PrintToString(c.lengths);
  }
}

}  // namespace
}  // namespace kestrel::arj
