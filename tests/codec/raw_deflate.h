// Raw deflate data made by zlib's encoder, for the inflate tests.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace kestrel::test {

// Packs data into one raw deflate stream at the given zlib level (6 by default) and returns the
// compressed bytes, with the encoder's spare room cut away.
inline std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& data, int level = 6) {
  z_stream stream{};
  // A windowBits of -15 asks zlib for raw deflate with a 32 KiB window and no zlib header or
  // checksum.
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound is the largest output this input can give, so a single Z_FINISH call is enough to
  // end the stream.
  std::vector<uint8_t> packed(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

}  // namespace kestrel::test
