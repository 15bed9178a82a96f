// LZMA1 as ZIP method 14 stores it: a 2-byte version, a 2-byte property
// size, the property bytes, then raw LZMA1 data, which liblzma's raw
// decoder reads once the properties are known.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codec/lzma_library_decoder.h"

namespace kestrel::codec {
namespace {

constexpr size_t kVersionSize = 2;
constexpr size_t kPropertySizeSize = 2;
constexpr size_t kLzma1PropertySize = 5;
constexpr size_t kHeaderSize = kVersionSize + kPropertySizeSize + kLzma1PropertySize;

class ZipLzmaDecoder : public LzmaLibraryDecoder {
 public:
  ZipLzmaDecoder(uint64_t uncompressed_size, uint64_t memory_limit)
      : LzmaLibraryDecoder(memory_limit), uncompressed_size_(uncompressed_size) {}

  DecodeStep Decode(const unsigned char* input, size_t input_size, unsigned char* output,
                    size_t output_capacity) override {
    DecodeStep step;
    if (status_ != DecodeStatus::kMore) {
      step.status = status_;
      return step;
    }
    if (header_have_ < kHeaderSize) {
      const size_t take = std::min(kHeaderSize - header_have_, input_size);
      std::memcpy(header_ + header_have_, input, take);
      header_have_ += take;
      step.consumed = take;
      if (header_have_ < kHeaderSize) return step;
      status_ = StartRawDecoder();
      if (status_ != DecodeStatus::kMore) {
        step.status = status_;
        return step;
      }
    }
    // A stated size ends the data whether or not an end marker follows
    // (liblzma's own handling of that case fails on some input splits).
    const uint64_t room_left = uncompressed_size_ - produced_;
    if (room_left == 0) {
      step.status = DecodeStatus::kEnd;
      status_ = DecodeStatus::kEnd;
      return step;
    }
    const size_t room = static_cast<size_t>(std::min<uint64_t>(output_capacity, room_left));
    DecodeStep rest = LzmaLibraryDecoder::Decode(input + step.consumed, input_size - step.consumed, output, room);
    rest.consumed += step.consumed;
    produced_ += rest.produced;
    if (rest.status == DecodeStatus::kMore && produced_ == uncompressed_size_) {
      rest.status = DecodeStatus::kEnd;
      status_ = DecodeStatus::kEnd;
    }
    return rest;
  }

  bool Reset() override {
    header_have_ = 0;
    produced_ = 0;
    status_ = DecodeStatus::kMore;
    return LzmaLibraryDecoder::Reset();
  }

 protected:
  // The raw decoder can only be set up once the properties have been read.
  lzma_ret Initialise(lzma_stream* stream) override {
    if (header_have_ < kHeaderSize) return LZMA_OK;
    // Without a stated size the raw decoder ends at an end marker.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options_}, {LZMA_VLI_UNKNOWN, nullptr}};
    const uint64_t needed = lzma_raw_decoder_memusage(filters);
    if (needed == UINT64_MAX || needed > memory_limit()) return LZMA_MEMLIMIT_ERROR;
    return lzma_raw_decoder(stream, filters);
  }

 private:
  DecodeStatus StartRawDecoder() {
    const unsigned property_size = header_[kVersionSize] | unsigned{header_[kVersionSize + 1]} << 8;
    if (property_size != kLzma1PropertySize) return DecodeStatus::kDataError;
    lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
    if (lzma_properties_decode(&filter, nullptr, header_ + kVersionSize + kPropertySizeSize,
                               kLzma1PropertySize) != LZMA_OK) {
      return DecodeStatus::kDataError;
    }
    // liblzma allocated the options with the default allocator.
    std::memcpy(&options_, filter.options, sizeof options_);
    std::free(filter.options);
    return StatusOf(StartStream());
  }

  const uint64_t uncompressed_size_;
  unsigned char header_[kHeaderSize] = {};
  size_t header_have_ = 0;
  uint64_t produced_ = 0;
  // kMore while decoding; otherwise what every later call reports.
  DecodeStatus status_ = DecodeStatus::kMore;
  lzma_options_lzma options_ = {};
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeZipLzmaDecoder(uint64_t uncompressed_size, uint64_t memory_limit) {
  auto decoder = std::make_unique<ZipLzmaDecoder>(uncompressed_size, memory_limit);
  if (!decoder->Start()) return nullptr;
  return decoder;
}

}  // namespace kestrel::codec
