// The shared decoders, fed by the libraries' own encoders: whole streams in
// any split of input and output, damage, cuts and the memory ceilings.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "codec/stream_decoder.h"

namespace kestrel::codec {
namespace {

using Bytes = std::string;

// Text with long repeats and some noise, so every coder has matches to find.
Bytes SampleData(size_t size) {
  // The fixed seed makes the sample, and so every packed stream built from it, the same on each
  // run.
  std::mt19937 random(7);
  Bytes data;
  while (data.size() < size) {
    // Lines drawn from 500 variants give the coders repeats to match, and a random byte after
    // about one line in four adds noise.
    data += "line " + std::to_string(random() % 500) + " of the sample, repeated and repeated\n";
    if (random() % 4 == 0) data.push_back(static_cast<char>(random()));
  }
  // The loop overshoots by up to one line and a byte, so resize trims to exactly size; a size of 0
  // gives an empty string.
  data.resize(size);
  return data;
}

const unsigned char* Data(const Bytes& bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

Bytes XzEncode(const Bytes& data) {
  // The room is the input size plus 1024 bytes, so that barely compressible data still fits. The
  // check is CRC64, and the encoder reports the bytes it wrote in used.
  Bytes out(data.size() + 1024, '\0');
  size_t used = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, Data(data), data.size(),
                                    reinterpret_cast<uint8_t*>(out.data()), &used, out.size()),
            LZMA_OK);
  out.resize(used);
  return out;
}

// Takes an encoder that is already set up and runs it over all of data in one LZMA_FINISH call.
// The stream must end within size + 1024 bytes. lzma_end frees the encoder, so the stream cannot
// be used again.
Bytes RunLzmaEncoder(lzma_stream* stream, const Bytes& data) {
  Bytes out(data.size() + 1024, '\0');
  stream->next_in = Data(data);
  stream->avail_in = data.size();
  stream->next_out = reinterpret_cast<uint8_t*>(out.data());
  stream->avail_out = out.size();
  EXPECT_EQ(lzma_code(stream, LZMA_FINISH), LZMA_STREAM_END);
  // The stream is fresh, so total_out counts exactly the bytes written into out.
  out.resize(stream->total_out);
  lzma_end(stream);
  return out;
}

Bytes LzmaAloneEncode(const Bytes& data) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_alone_encoder(&stream, &options), LZMA_OK);
  return RunLzmaEncoder(&stream, data);
}

// ZIP's form: version, property size, properties, raw LZMA1 data; with an
// end marker, or ending at the stated size without one.
Bytes ZipLzmaEncode(const Bytes& data, bool end_marker) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // The five properties bytes are encoded from the plain LZMA1 filter before any switch below, so
  // both forms carry the same header.
  uint8_t properties[5];
  EXPECT_EQ(lzma_properties_encode(filters, properties), LZMA_OK);
  // With no end marker, the LZMA1EXT filter states the uncompressed size so the encoder stops
  // without a marker. ext_size_high stays 0, so only sizes below 2^32 can be stated.
  if (!end_marker) {
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    options.ext_flags = 0;
    options.ext_size_low = static_cast<uint32_t>(data.size());
    options.ext_size_high = 0;
  }
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
  // There are two version bytes, then a two-byte little-endian property size of 5 that matches the
  // properties that follow. The test for a wrong property size rewrites its low byte at offset 2.
  return Bytes("\x09\x14\x05\x00", 4) + Bytes(reinterpret_cast<char*>(properties), 5) +
         RunLzmaEncoder(&stream, data);
}

Bytes ZstdEncode(const Bytes& data) {
  // ZSTD_compressBound is the worst-case size, so compressing at level 19 never runs out of room.
  Bytes out(ZSTD_compressBound(data.size()), '\0');
  const size_t used = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 19);
  EXPECT_FALSE(ZSTD_isError(used));
  out.resize(used);
  return out;
}

Bytes Bzip2Encode(const Bytes& data) {
  // The room is the input plus 1% plus 1024 bytes. used goes in as that room and comes back as the
  // bytes written. Block size 9, no verbosity, and the default work factor.
  Bytes out(data.size() + data.size() / 100 + 1024, '\0');
  unsigned used = static_cast<unsigned>(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &used, const_cast<char*>(data.data()),
                                     static_cast<unsigned>(data.size()), 9, 0, 0),
            BZ_OK);
  out.resize(used);
  return out;
}

// Holds what a Drain saw: all output, the input bytes the decoder took, and the last status, which
// stays kMore when the stream neither ended nor failed.
struct Drained {
  Bytes output;
  size_t consumed = 0;
  DecodeStatus status = DecodeStatus::kMore;
};

// Feeds input in pieces of at most in_step bytes into room of out_step bytes
// until the decoder stops or makes no progress with everything offered.
Drained Drain(StreamDecoder& decoder, const Bytes& input, size_t in_step, size_t out_step) {
  Drained result;
  Bytes room(out_step, '\0');
  for (;;) {
    // Offers the rest of the input, capped at in_step. Once all of it is taken, this is 0 and the
    // calls only flush pending output.
    const size_t offered = std::min(in_step, input.size() - result.consumed);
    const DecodeStep step = decoder.Decode(Data(input) + result.consumed, offered,
                                           reinterpret_cast<unsigned char*>(room.data()), room.size());
    result.consumed += step.consumed;
    result.output.append(room.data(), step.produced);
    result.status = step.status;
    if (step.status != DecodeStatus::kMore) return result;
    // A call that moves nothing while all input is taken means a stall, and the result goes back
    // with kMore. A cut stream shows up this way.
    if (step.consumed == 0 && step.produced == 0 && result.consumed == input.size()) return result;
  }
}

// One stream format: its encoder, a factory given the uncompressed size (forms that find their own
// end ignore it), and what the tests may expect of it.
struct Form {
  const char* name;
  std::function<Bytes(const Bytes&)> encode;
  std::function<std::unique_ptr<StreamDecoder>(size_t size)> make;
  // Set where eight flipped bytes mid-stream must give kDataError; the LZMA forms leave damage
  // unchecked.
  bool detects_damage;
  // False where the stream ends at a stated size: the range coder's last
  // bytes and any end marker are left unread.
  bool reads_to_end = true;
};

// The two zip_lzma forms with a known size stop at the stated size. One of them is still encoded
// with an end marker, which stays unread, so consumed is not compared for them.
const Form kForms[] = {
    {"xz", XzEncode, [](size_t) { return MakeXzDecoder(); }, true},
    {"lzma_alone", LzmaAloneEncode, [](size_t) { return MakeLzmaAloneDecoder(); }, false},
    {"zip_lzma_marker_size_unknown", [](const Bytes& d) { return ZipLzmaEncode(d, true); },
     [](size_t) { return MakeZipLzmaDecoder(kUnknownSize); }, false},
    {"zip_lzma_marker_size_known", [](const Bytes& d) { return ZipLzmaEncode(d, true); },
     [](size_t size) { return MakeZipLzmaDecoder(size); }, false, false},
    {"zip_lzma_no_marker", [](const Bytes& d) { return ZipLzmaEncode(d, false); },
     [](size_t size) { return MakeZipLzmaDecoder(size); }, false, false},
    {"zstd", ZstdEncode, [](size_t) { return MakeZstdDecoder(); }, true},
    {"bzip2", Bzip2Encode, [](size_t) { return MakeBzip2Decoder(); }, true},
};

class CodecTest : public ::testing::TestWithParam<Form> {};

TEST_P(CodecTest, DecodesWholeStreamInAnySplitAndLeavesWhatFollows) {
  const Form& form = GetParam();
  // Size 0 checks that an empty stream still gives kEnd with no output.
  for (const size_t size : {size_t{0}, size_t{20000}, size_t{600000}}) {
    const Bytes data = SampleData(size);
    const Bytes packed = form.encode(data);
    // Byte-at-a-time pieces run only at the two smaller sizes; the 600000-byte sample uses
    // 4093-byte pieces.
    const size_t tiny = size <= 20000 ? 1 : 4093;
    for (const auto& [in_step, out_step] : {std::pair<size_t, size_t>{1 << 20, 1 << 20}, {tiny, tiny}}) {
      auto decoder = form.make(data.size());
      ASSERT_TRUE(decoder);
      // "TAIL" after the stream checks that the decoder stops at the stream's end. Where
      // reads_to_end holds, it must leave the tail untaken.
      const Drained got = Drain(*decoder, packed + "TAIL", in_step, out_step);
      EXPECT_EQ(got.status, DecodeStatus::kEnd) << form.name << " size " << size << " step " << in_step;
      if (form.reads_to_end) {
        EXPECT_EQ(got.consumed, packed.size()) << form.name << " size " << size;
      }
      EXPECT_TRUE(got.output == data) << form.name << " size " << size << " step " << in_step;
      // The stream has ended: nothing more comes out until a reset.
      EXPECT_EQ(decoder->Decode(Data(packed), packed.size(), nullptr, 0).status, DecodeStatus::kEnd);
      ASSERT_TRUE(decoder->Reset());
      // After Reset the same decoder must decode the whole stream again, with no tail this time.
      EXPECT_TRUE(Drain(*decoder, packed, 1 << 20, 1 << 20).output == data) << form.name << " after reset";
    }
  }
}

TEST_P(CodecTest, CutStreamNeverEndsAndDamageIsAnError) {
  const Form& form = GetParam();
  const Bytes data = SampleData(200000);
  const Bytes packed = form.encode(data);
  auto cut = form.make(data.size());
  // Dropping the last 20 bytes must never give kEnd. It may give kMore or an error.
  const Drained got = Drain(*cut, packed.substr(0, packed.size() - 20), 1 << 16, 1 << 16);
  EXPECT_NE(got.status, DecodeStatus::kEnd) << form.name;

  if (!form.detects_damage) return;
  Bytes damaged = packed;
  // XORs eight bytes from the middle of the stream with 0x55.
  for (size_t i = packed.size() / 2; i < packed.size() / 2 + 8; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x55);
  auto decoder = form.make(data.size());
  EXPECT_EQ(Drain(*decoder, damaged, 1 << 16, 1 << 16).status, DecodeStatus::kDataError) << form.name;
}

INSTANTIATE_TEST_SUITE_P(Forms, CodecTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

// A zstd frame of one raw block holding "A", whose header asks for a window
// of 2^window_log bytes.
Bytes ZstdFrameWithWindow(int window_log) {
  // With a zero frame descriptor, this byte is the window descriptor: exponent in the top five
  // bits, mantissa zero, window 2^(10 + exponent). For example, window_log 20 gives (20 - 10) << 3
  // = 0x50.
  const char descriptor = static_cast<char>((window_log - 10) << 3);
  // The three-byte block header 0x000009 marks a last, raw block of size 1, and "A" follows it.
  return Bytes("\x28\xB5\x2F\xFD\x00", 5) + descriptor + Bytes("\x09\x00\x00" "A", 4);
}

TEST(CodecLimits, ZstdWindowAboveTheCeilingIsADataError) {
  auto at_ceiling = MakeZstdDecoder();
  // A window exactly at the default ceiling decodes; one step above is refused as data, not as
  // memory.
  const Drained fits = Drain(*at_ceiling, ZstdFrameWithWindow(kDefaultZstdWindowLogMax), 64, 64);
  EXPECT_EQ(fits.status, DecodeStatus::kEnd);
  EXPECT_EQ(fits.output, "A");
  auto above = MakeZstdDecoder();
  EXPECT_EQ(Drain(*above, ZstdFrameWithWindow(kDefaultZstdWindowLogMax + 1), 64, 64).status,
            DecodeStatus::kDataError);
  // The ceiling passed to the factory replaces the default, so 21 fails against 20.
  auto lowered = MakeZstdDecoder(20);
  EXPECT_EQ(Drain(*lowered, ZstdFrameWithWindow(21), 64, 64).status, DecodeStatus::kDataError);
}

TEST(CodecLimits, LzmaDictionaryAboveTheMemoryLimitIsRefused) {
  const Bytes data = SampleData(1000);
  // Each LZMA decoder gets a 1 MiB limit, below what preset 6's dictionary needs. The refusal must
  // be kMemoryLimit rather than a data error.
  const uint64_t one_mib = 1 << 20;
  auto xz = MakeXzDecoder(one_mib);
  EXPECT_EQ(Drain(*xz, XzEncode(data), 1 << 16, 1 << 16).status, DecodeStatus::kMemoryLimit);
  auto alone = MakeLzmaAloneDecoder(one_mib);
  EXPECT_EQ(Drain(*alone, LzmaAloneEncode(data), 1 << 16, 1 << 16).status, DecodeStatus::kMemoryLimit);
  auto zip = MakeZipLzmaDecoder(data.size(), one_mib);
  EXPECT_EQ(Drain(*zip, ZipLzmaEncode(data, true), 1 << 16, 1 << 16).status, DecodeStatus::kMemoryLimit);
}

TEST(CodecLimits, ZipLzmaHeaderWithWrongPropertySizeIsADataError) {
  Bytes packed = ZipLzmaEncode(SampleData(1000), true);
  // Sets the property size's low byte to 6, which no longer matches the five properties bytes.
  // Three-byte pieces split the header across calls.
  packed[2] = 6;
  auto decoder = MakeZipLzmaDecoder(kUnknownSize);
  EXPECT_EQ(Drain(*decoder, packed, 3, 64).status, DecodeStatus::kDataError);
}

}  // namespace
}  // namespace kestrel::codec
