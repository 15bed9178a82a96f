/*
 * Adapts zlib's inflate to the Inflater interface for raw deflate, with the same call pattern:
 * point the stream at the caller's buffers, inflate, move the caller's pointers, and latch an end
 * or an error. ZlibCrc32 feeds zlib's crc32 in pieces whose length fits in uInt.
 */
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "codec/inflate_implementations.h"

namespace kestrel::codec {
namespace {

constexpr int kRawDeflateWindowBits = -15;  // deflate without a zlib wrapper

class ZlibInflater final : public Inflater {
 public:
  ~ZlibInflater() override {
    // inflateEnd runs only after a successful inflateInit2.
    if (started_) inflateEnd(&stream_);
  }
  bool Start() {
    // Negative window bits mean raw deflate with a 2^15-byte window and no zlib header or
    // checksum.
    started_ = inflateInit2(&stream_, kRawDeflateWindowBits) == Z_OK;
    return started_;
  }

  InflateStatus Inflate(const uint8_t** in, size_t* in_left, uint8_t** out, size_t* out_left) override {
    if (status_ != InflateStatus::kOk) return status_;
    stream_.next_in = const_cast<Bytef*>(*in);
    // Sizes above UINT_MAX are clamped, and the rest is left to a later call.
    stream_.avail_in = static_cast<uInt>(std::min<size_t>(*in_left, UINT_MAX));
    stream_.next_out = *out;
    stream_.avail_out = static_cast<uInt>(std::min<size_t>(*out_left, UINT_MAX));
    const uInt in_given = stream_.avail_in;
    const uInt out_given = stream_.avail_out;
    const int result = inflate(&stream_, Z_NO_FLUSH);
    *in += in_given - stream_.avail_in;
    *in_left -= in_given - stream_.avail_in;
    *out += out_given - stream_.avail_out;
    *out_left -= out_given - stream_.avail_out;
    // Z_BUF_ERROR only says that nothing could be done with what was given.
    if (result == Z_STREAM_END) status_ = InflateStatus::kEnd;
    else if (result != Z_OK && result != Z_BUF_ERROR) status_ = InflateStatus::kDataError;
    return status_;
  }

  // zlib stops at the stream's last byte.
  size_t BytesPastEnd(uint8_t*) const override { return 0; }

  void Reset() override {
    // inflateReset keeps the allocated state and window for the next stream.
    inflateReset(&stream_);
    status_ = InflateStatus::kOk;
  }

 private:
  z_stream stream_{};
  bool started_ = false;
  InflateStatus status_ = InflateStatus::kOk;
};

std::unique_ptr<Inflater> MakeZlibInflater() {
  std::unique_ptr<ZlibInflater> inflater(new (std::nothrow) ZlibInflater);
  // Returns nullptr when allocation fails or zlib refuses to initialise.
  if (!inflater || !inflater->Start()) return nullptr;
  return inflater;
}

uint32_t ZlibCrc32(uint32_t crc, const uint8_t* data, size_t length) {
  // A length above UINT_MAX goes through in UINT_MAX-sized pieces, each one chaining the running
  // CRC.
  while (length > 0) {
    const uInt piece = static_cast<uInt>(std::min<size_t>(length, UINT_MAX));
    crc = static_cast<uint32_t>(crc32(crc, data, piece));
    data += piece;
    length -= piece;
  }
  return crc;
}

}  // namespace

InflateImplementation ZlibInflate() { return {"zlib", MakeZlibInflater, ZlibCrc32}; }

}  // namespace kestrel::codec
