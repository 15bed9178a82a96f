/*
 * Latches the first status other than kMore that DecodeSome returns, so later Decode calls give it
 * back at once with nothing consumed. Reset clears the latch and calls Restart, and reports
 * kMemoryLimit when Restart fails.
 */
#include "codec/stream_decoder.h"

namespace kestrel::codec {

DecodeStep StreamDecoder::Decode(const unsigned char* input, size_t input_size, unsigned char* output,
                                 size_t output_capacity) {
  if (stop_status_ != DecodeStatus::kMore) {
    DecodeStep stopped;
    stopped.status = stop_status_;
    return stopped;
  }
  const DecodeStep step = DecodeSome(input, input_size, output, output_capacity);
  stop_status_ = step.status;
  return step;
}

bool StreamDecoder::Reset() {
  stop_status_ = DecodeStatus::kMore;
  if (Restart()) return true;
  stop_status_ = DecodeStatus::kMemoryLimit;
  return false;
}

}  // namespace kestrel::codec
