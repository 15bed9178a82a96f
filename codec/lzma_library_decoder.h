// The part every liblzma-based decoder shares: one lzma_stream, run until
// its end, with liblzma's results turned into decode statuses.
#pragma once

#include <lzma.h>

#include "codec/stream_decoder.h"

namespace kestrel::codec {

class LzmaLibraryDecoder : public StreamDecoder {
 public:
  ~LzmaLibraryDecoder() override;

  DecodeStep Decode(const unsigned char* input, size_t input_size, unsigned char* output,
                    size_t output_capacity) override;
  bool Reset() override;
  // Sets the stream's decoder up; false when liblzma refuses.
  bool Start() { return StartStream() == LZMA_OK; }

 protected:
  explicit LzmaLibraryDecoder(uint64_t memory_limit) : memory_limit_(memory_limit) {}
  // Initialises stream_ for one new stream.
  virtual lzma_ret Initialise(lzma_stream* stream) = 0;

  lzma_ret StartStream();
  static DecodeStatus StatusOf(lzma_ret result);
  uint64_t memory_limit() const { return memory_limit_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  const uint64_t memory_limit_;
  // Set once the stream ended or failed: liblzma must not be run again.
  bool stopped_ = false;
  DecodeStatus stop_status_ = DecodeStatus::kEnd;
};

}  // namespace kestrel::codec
