// gzip members through every inflate implementation, held to zlib's own
// gzip reading: header fields, header and trailer checks, bytes behind the
// member, and damage anywhere giving the same verdict.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codec/gzip_decoder.h"
#include "tests/codec/inflate_test_support.h"

namespace kestrel::test {
namespace {

using codec::DecodeStatus;
using codec::InflateImplementation;
using Bytes = std::vector<uint8_t>;

// A fixed seed, lines from 300 variants, and a random byte after about one line in five.
Bytes SampleData(size_t size) {
  std::mt19937 random(1952);
  Bytes data;
  while (data.size() < size) {
    const std::string line = "member line " + std::to_string(random() % 300) + "\n";
    data.insert(data.end(), line.begin(), line.end());
    if (random() % 5 == 0) data.push_back(static_cast<uint8_t>(random()));
  }
  data.resize(size);
  return data;
}

// Writes the count low bytes of value, least significant first, as gzip's header CRC, trailer CRC
// and size need.
void AppendLittleEndian(Bytes* bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A member with the optional header fields the flags ask for; header_crc_xor
// and crc_xor spoil the header and data checks, size_delta the size.
struct MemberForm {
  const char* name;
  uint8_t flags;
  uint8_t method = 8;
  uint16_t header_crc_xor = 0;
  uint32_t crc_xor = 0;
  uint32_t size_delta = 0;
  // Whether zlib, and so each decoder, must accept the member; the test asserts zlib's side before
  // judging the decoder.
  bool good = true;
};

Bytes Member(const MemberForm& form, const Bytes& data) {
  // Fixed gzip header: magic 1F 8B, method, flags, four modification-time bytes, XFL 0 and OS 3.
  // The optional fields follow in the order the format sets.
  Bytes member = {0x1F, 0x8B, form.method, form.flags, 1, 2, 3, 4, 0, 3};
  // FEXTRA carries a two-byte little-endian length of 5, followed by those five bytes.
  if (form.flags & 0x04) member.insert(member.end(), {5, 0, 'A', 'B', 2, 0, 'x'});
  if (form.flags & 0x08) member.insert(member.end(), {'n', 'a', 'm', 'e', 0});
  if (form.flags & 0x10) member.insert(member.end(), {'c', 'o', 'm', 'm', 'e', 'n', 't', 0});
  // FHCRC is the low 16 bits of the CRC-32 over every header byte so far; header_crc_xor spoils
  // it.
  if (form.flags & 0x02) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, member.data(), static_cast<uInt>(member.size())));
    AppendLittleEndian(&member, (crc & 0xFFFF) ^ form.header_crc_xor, 2);
  }
  const Bytes deflated = RawDeflate(data, 9);
  member.insert(member.end(), deflated.begin(), deflated.end());
  // The trailer is the CRC-32 of the data and then its size, each four bytes little-endian;
  // crc_xor and size_delta spoil them.
  AppendLittleEndian(&member, static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))) ^ form.crc_xor, 4);
  AppendLittleEndian(&member, static_cast<uint32_t>(data.size()) + form.size_delta, 4);
  return member;
}

struct Decoded {
  Bytes out;
  size_t consumed = 0;
  DecodeStatus status = DecodeStatus::kMore;
};

// Same drain as the other decoder tests: a stall with all input taken returns kMore, which is how
// cut members show.
Decoded Decode(codec::StreamDecoder& decoder, const Bytes& input, size_t in_piece, size_t out_piece) {
  Decoded result;
  Bytes room(out_piece);
  for (;;) {
    const size_t offered = std::min(in_piece, input.size() - result.consumed);
    const codec::DecodeStep step = decoder.Decode(input.data() + result.consumed, offered, room.data(), room.size());
    result.consumed += step.consumed;
    result.out.insert(result.out.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(step.produced));
    result.status = step.status;
    if (step.status != DecodeStatus::kMore) return result;
    if (step.consumed == 0 && step.produced == 0 && result.consumed == input.size()) return result;
  }
}

// zlib's verdict on one gzip member: its bytes when it ends cleanly.
bool ZlibReadsMember(const Bytes& member, Bytes* out) {
  z_stream stream{};
  // windowBits 15 plus 16 makes zlib read and check the gzip header and trailer itself.
  if (inflateInit2(&stream, 16 + 15) != Z_OK) return false;
  Bytes room(1 << 16);
  stream.next_in = const_cast<Bytef*>(member.data());
  stream.avail_in = static_cast<uInt>(member.size());
  int result = Z_OK;
  out->clear();
  while (result == Z_OK) {
    stream.next_out = room.data();
    stream.avail_out = static_cast<uInt>(room.size());
    result = inflate(&stream, Z_NO_FLUSH);
    out->insert(out->end(), room.data(), stream.next_out);
    // Z_BUF_ERROR with the room left untouched means no progress with the input used up, so the
    // member is incomplete.
    if (result == Z_BUF_ERROR && stream.avail_out == room.size()) break;
    // Otherwise Z_BUF_ERROR only means the room filled; the loop empties it and goes on.
    if (result == Z_BUF_ERROR) result = Z_OK;
  }
  inflateEnd(&stream);
  // Only Z_STREAM_END counts as accepted. Z_DATA_ERROR and other failures leave the loop and
  // return false.
  return result == Z_STREAM_END;
}

// 0x1E sets FEXTRA, FNAME, FCOMMENT and FHCRC together, and 0x20 is a reserved flag. Each bad form
// spoils exactly one thing.
const MemberForm kMemberForms[] = {
    {"plain", 0},
    {"every_field", 0x1E},
    {"extra_name", 0x0C},
    {"comment_header_crc", 0x12},
    {"wrong_header_crc", 0x1E, 8, 0x0100, 0, 0, false},
    {"reserved_flag", 0x20, 8, 0, 0, 0, false},
    {"method_not_deflate", 0, 7, 0, 0, 0, false},
    {"wrong_crc", 0x08, 8, 0, 0x80, 0, false},
    {"wrong_size", 0, 8, 0, 0, 1, false},
};

class GzipDecoderTest : public testing::TestWithParam<InflateImplementation> {
 protected:
  std::unique_ptr<codec::StreamDecoder> Make() {
    std::unique_ptr<codec::StreamDecoder> decoder = codec::MakeGzipDecoder(GetParam());
    EXPECT_NE(decoder, nullptr);
    return decoder;
  }
};

TEST_P(GzipDecoderTest, HeaderFieldsAndChecksAsZlibReadsThem) {
  const Bytes data = SampleData(100000);
  const Bytes tail = {'t', 'a', 'i', 'l'};
  for (const MemberForm& form : kMemberForms) {
    const Bytes member = Member(form, data);
    Bytes expected;
    ASSERT_EQ(ZlibReadsMember(member, &expected), form.good) << form.name;
    Bytes input = member;
    input.insert(input.end(), tail.begin(), tail.end());
    for (const size_t piece : {size_t{1}, size_t{4093}, input.size()}) {
      std::unique_ptr<codec::StreamDecoder> decoder = Make();
      // Pieces of 1, 4093 and the whole input. Single-byte input also gets a 7-byte output room,
      // so both sides split.
      const Decoded decoded = Decode(*decoder, input, piece, piece == 1 ? 7 : 65536);
      if (!form.good) {
        EXPECT_EQ(decoded.status, DecodeStatus::kDataError) << form.name << " piece " << piece;
        continue;
      }
      EXPECT_EQ(decoded.status, DecodeStatus::kEnd) << form.name << " piece " << piece;
      // The four tail bytes after the member must stay untaken; consumed counts exactly the
      // member.
      EXPECT_EQ(decoded.consumed, member.size()) << form.name << " piece " << piece << ": the tail stays unread";
      EXPECT_TRUE(decoded.out == data) << form.name << " piece " << piece;
    }
  }
}

TEST_P(GzipDecoderTest, NextMemberAfterResetAndCutMemberNeverEnds) {
  const Bytes first = SampleData(5000);
  const Bytes second = {'s', 'e', 'c', 'o', 'n', 'd'};
  Bytes both = Member({"plain", 0}, first);
  const size_t first_size = both.size();
  const Bytes next = Member({"named", 0x08}, second);
  both.insert(both.end(), next.begin(), next.end());
  std::unique_ptr<codec::StreamDecoder> decoder = Make();
  const Decoded one = Decode(*decoder, both, 999, 4096);
  // The decoder must stop at the first member's end without reading into the second.
  ASSERT_EQ(one.status, DecodeStatus::kEnd);
  ASSERT_EQ(one.consumed, first_size);
  ASSERT_TRUE(decoder->Reset());
  // After Reset, the second member is fed from its first byte, and its FNAME header must be parsed
  // afresh.
  const Decoded two = Decode(*decoder, Bytes(both.begin() + static_cast<std::ptrdiff_t>(first_size), both.end()),
                             999, 4096);
  EXPECT_EQ(two.status, DecodeStatus::kEnd);
  EXPECT_TRUE(two.out == second);

  // Cuts inside the 10-byte header, just into the deflate data, mid-stream, and inside the
  // trailer. Each must leave kMore, neither kEnd nor an error.
  for (const size_t cut : {size_t{5}, size_t{12}, first_size / 2, first_size - 3}) {
    std::unique_ptr<codec::StreamDecoder> cut_decoder = Make();
    const Decoded decoded = Decode(*cut_decoder, Bytes(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(cut)),
                                   333, 4096);
    EXPECT_EQ(decoded.status, DecodeStatus::kMore) << "cut at " << cut;
  }
}

// A faster inflate may turn some damaged deflate data into wrong bytes
// where zlib stops; the trailer's CRC then refuses the member all the same.
TEST_P(GzipDecoderTest, DamageAnywhereGetsZlibsVerdict) {
  const Bytes member = Member({"plain", 0}, SampleData(30000));
  std::mt19937 random(31);
  // Each trial flips one random bit at a random byte of a fresh copy.
  for (int trial = 0; trial < 300; ++trial) {
    Bytes damaged = member;
    const size_t at = random() % damaged.size();
    damaged[at] = static_cast<uint8_t>(damaged[at] ^ (1u << (random() % 8)));
    Bytes expected;
    const bool zlib_good = ZlibReadsMember(damaged, &expected);
    std::unique_ptr<codec::StreamDecoder> decoder = Make();
    const Decoded decoded = Decode(*decoder, damaged, 4096, 65536);
    // The decoder must end exactly when zlib accepts, and then give zlib's bytes.
    EXPECT_EQ(decoded.status == DecodeStatus::kEnd, zlib_good) << "byte " << at;
    if (zlib_good) {
      EXPECT_TRUE(decoded.out == expected) << "byte " << at;
    }
  }
}

// One instantiation per implementation the build returns, each named by ImplementationTestName.
INSTANTIATE_TEST_SUITE_P(EveryImplementation, GzipDecoderTest, testing::ValuesIn(codec::InflateImplementations()),
                         ImplementationTestName);

}  // namespace
}  // namespace kestrel::test
