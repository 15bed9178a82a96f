// Every inflate implementation the build carries, held to the same
// results: whole streams in pieces of any size, the end mark, damage,
// streams cut short, bytes behind the end, reuse, and the CRC-32.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codec/inflate.h"
#include "tests/codec/inflate_test_support.h"

namespace kestrel::test {
namespace {

using codec::InflateImplementation;
using codec::Inflater;
using codec::InflateStatus;
using Bytes = std::vector<uint8_t>;

// Text and incompressible runs, so that the stream has stored, fixed and
// dynamic blocks and long matches.
Bytes SampleData() {
  std::mt19937 random(20261216);
  Bytes data;
  const std::string words[] = {"archive ", "entry ", "scanner ", "deflate ", "the ", "of "};
  while (data.size() < 300000) {
    if (random() % 8 == 0) {
      for (int i = 0; i < 3000; ++i) data.push_back(static_cast<uint8_t>(random()));
    } else {
      const std::string& word = words[random() % 6];
      data.insert(data.end(), word.begin(), word.end());
    }
  }
  return data;
}

struct Decoded {
  Bytes out;
  InflateStatus last = InflateStatus::kOk;
  size_t input_left = 0;  // of the whole input, once decoding stopped
};

// Feeds input in pieces of in_piece bytes into room of out_piece bytes
// until the end, an error, or no progress with all input given.
Decoded Decode(Inflater& inflater, const Bytes& input, size_t in_piece, size_t out_piece) {
  Decoded result;
  size_t given = 0;
  const uint8_t* next_in = input.data();
  size_t in_left = 0;
  Bytes room(out_piece);
  for (;;) {
    if (in_left == 0 && given < input.size()) {
      in_left = std::min(in_piece, input.size() - given);
      given += in_left;
    }
    uint8_t* next_out = room.data();
    size_t out_left = room.size();
    const size_t in_before = in_left;
    result.last = inflater.Inflate(&next_in, &in_left, &next_out, &out_left);
    result.out.insert(result.out.end(), room.data(), next_out);
    const bool moved = in_left != in_before || out_left != room.size();
    if (result.last != InflateStatus::kOk || (!moved && given == input.size() && in_left == 0)) break;
  }
  result.input_left = in_left + (input.size() - given);
  return result;
}

class InflateTest : public testing::TestWithParam<InflateImplementation> {
 protected:
  std::unique_ptr<Inflater> Make() {
    std::unique_ptr<Inflater> inflater = GetParam().make();
    EXPECT_NE(inflater, nullptr);
    return inflater;
  }
};

TEST_P(InflateTest, WholeStreamInAnyPieces) {
  const Bytes data = SampleData();
  const Bytes packed = RawDeflate(data);
  struct Pieces {
    size_t in, out;
  };
  for (const Pieces& pieces : {Pieces{packed.size(), data.size() + 1}, Pieces{1, 7}, Pieces{4096, 1},
                               Pieces{65536, 262144}, Pieces{13, 100000}}) {
    std::unique_ptr<Inflater> inflater = Make();
    const Decoded decoded = Decode(*inflater, packed, pieces.in, pieces.out);
    EXPECT_EQ(decoded.last, InflateStatus::kEnd) << pieces.in << " " << pieces.out;
    EXPECT_TRUE(decoded.out == data) << pieces.in << " " << pieces.out;
  }
}

TEST_P(InflateTest, EndComesOnceAndStaysUntilReset) {
  const Bytes data = SampleData();
  Bytes packed = RawDeflate(data);
  const size_t stream_size = packed.size();
  packed.insert(packed.end(), {'P', 'K', 3, 4, 0xFF, 0xFF});  // what may follow in an archive
  std::unique_ptr<Inflater> inflater = Make();
  const Decoded first = Decode(*inflater, packed, 1000, 65536);
  EXPECT_EQ(first.last, InflateStatus::kEnd);
  EXPECT_TRUE(first.out == data);
  EXPECT_LE(first.input_left, packed.size() - stream_size);
  // What the decoder took beyond the end, handed back, meets what it left.
  uint8_t past_end[codec::kMaxBytesPastEnd];
  const size_t taken_too_many = inflater->BytesPastEnd(past_end);
  ASSERT_EQ(packed.size() - first.input_left - taken_too_many, stream_size);
  EXPECT_TRUE(std::equal(past_end, past_end + taken_too_many, packed.begin() + stream_size));

  const Bytes more = RawDeflate(Bytes{'a', 'b', 'c'});
  EXPECT_EQ(Decode(*inflater, more, more.size(), 10).last, InflateStatus::kEnd) << "ended until reset";
  inflater->Reset();
  const Decoded second = Decode(*inflater, more, more.size(), 10);
  EXPECT_EQ(second.last, InflateStatus::kEnd);
  EXPECT_TRUE(second.out == (Bytes{'a', 'b', 'c'}));
}

TEST_P(InflateTest, DamageIsADataError) {
  const Bytes reserved_block_type = {0x07, 0x00, 0x00};  // final block of type 3
  const Bytes stored_length_mismatch = {0x01, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'};
  const Bytes far_back = {0x03, 0x02, 0x00, 0x00};  // fixed codes: a match before the first byte
  for (const Bytes& input : {reserved_block_type, stored_length_mismatch, far_back}) {
    std::unique_ptr<Inflater> inflater = Make();
    const Decoded decoded = Decode(*inflater, input, input.size(), 1024);
    EXPECT_EQ(decoded.last, InflateStatus::kDataError);
    EXPECT_EQ(inflater->Inflate(nullptr, nullptr, nullptr, nullptr), InflateStatus::kDataError) << "stays failed";
  }
}

TEST_P(InflateTest, CutStreamNeverEndsAndGivesOnlyTrueBytes) {
  const Bytes data = SampleData();
  const Bytes packed = RawDeflate(data);
  for (size_t cut : {size_t{1}, size_t{100}, packed.size() / 2, packed.size() - 1}) {
    std::unique_ptr<Inflater> inflater = Make();
    const Decoded decoded = Decode(*inflater, Bytes(packed.begin(), packed.begin() + cut), 777, 4096);
    EXPECT_EQ(decoded.last, InflateStatus::kOk) << cut;
    ASSERT_LT(decoded.out.size(), data.size()) << cut;
    EXPECT_TRUE(std::equal(decoded.out.begin(), decoded.out.end(), data.begin())) << cut;
  }
}

TEST_P(InflateTest, Crc32IsZipsAndGzips) {
  const std::string check = "123456789";
  const auto* bytes = reinterpret_cast<const uint8_t*>(check.data());
  EXPECT_EQ(GetParam().crc32(0, bytes, check.size()), 0xCBF43926u);
  EXPECT_EQ(GetParam().crc32(GetParam().crc32(0, bytes, 4), bytes + 4, 5), 0xCBF43926u);
  const Bytes data = SampleData();
  EXPECT_EQ(GetParam().crc32(0, data.data(), data.size()), crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(GetParam().crc32(0, nullptr, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryImplementation, InflateTest, testing::ValuesIn(codec::InflateImplementations()),
                         ImplementationTestName);

}  // namespace
}  // namespace kestrel::test
