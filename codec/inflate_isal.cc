/*
 * Adapts ISA-L's inflate to the Inflater interface for raw deflate. Each call points inflate_state
 * at the caller's buffers and runs isal_inflate. It then moves the caller's pointers and counts by
 * what ISA-L used, and latches an end or an error in status_. After the end, BytesPastEnd recovers
 * the whole input bytes still held in ISA-L's bit buffer.
 */
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "codec/inflate_implementations.h"

namespace kestrel::codec {
namespace {

class IsalInflater final : public Inflater {
 public:
  IsalInflater() { Reset(); }

  InflateStatus Inflate(const uint8_t** in, size_t* in_left, uint8_t** out, size_t* out_left) override {
    if (status_ != InflateStatus::kOk) return status_;
    state_.next_in = const_cast<uint8_t*>(*in);
    // Sizes above UINT32_MAX are clamped, and the rest is left to a later call.
    state_.avail_in = static_cast<uint32_t>(std::min<size_t>(*in_left, UINT32_MAX));
    state_.next_out = *out;
    state_.avail_out = static_cast<uint32_t>(std::min<size_t>(*out_left, UINT32_MAX));
    const uint32_t in_given = state_.avail_in;
    const uint32_t out_given = state_.avail_out;
    const int result = isal_inflate(&state_);
    *in += in_given - state_.avail_in;
    *in_left -= in_given - state_.avail_in;
    *out += out_given - state_.avail_out;
    *out_left -= out_given - state_.avail_out;
    // Any negative result is an error. The end is recognised from block_state rather than from the
    // return code.
    if (result < 0) status_ = InflateStatus::kDataError;
    else if (state_.block_state == ISAL_BLOCK_FINISH) status_ = InflateStatus::kEnd;
    return status_;
  }

  // ISA-L reads ahead into a 64-bit bit buffer; at the end its whole bytes,
  // above the last byte's unused bits, are the input it took too many.
  size_t BytesPastEnd(uint8_t* bytes) const override {
    if (status_ != InflateStatus::kEnd || state_.read_in_length <= 0) return 0;
    // With read_in_length 21 there are 5 spare bits and 2 whole bytes, taken from read_in shifted
    // right by 5 and then by 13.
    const int spare_bits = state_.read_in_length % 8;
    const size_t count = std::min<size_t>(static_cast<size_t>(state_.read_in_length / 8), kMaxBytesPastEnd);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(state_.read_in >> (spare_bits + 8 * i));
    return count;
  }

  void Reset() override {
    isal_inflate_init(&state_);
    // Sets ISA-L to decode raw deflate blocks with no gzip or zlib wrapper.
    state_.crc_flag = ISAL_DEFLATE;
    status_ = InflateStatus::kOk;
  }

 private:
  inflate_state state_;  // large: set up by isal_inflate_init, never cleared whole
  InflateStatus status_ = InflateStatus::kOk;
};

// nothrow makes a memory shortage return nullptr, as the interface asks.
std::unique_ptr<Inflater> MakeIsalInflater() { return std::unique_ptr<Inflater>(new (std::nothrow) IsalInflater); }

uint32_t IsalCrc32(uint32_t crc, const uint8_t* data, size_t length) { return crc32_gzip_refl(crc, data, length); }

}  // namespace

InflateImplementation IsalInflate() { return {"ISA-L", MakeIsalInflater, IsalCrc32}; }

}  // namespace kestrel::codec
