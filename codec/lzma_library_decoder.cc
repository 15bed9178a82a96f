/*
 * Runs one lzma_stream through lzma_code with LZMA_RUN and turns liblzma's results into decode
 * statuses; subclasses supply only Initialise. The first result other than kMore is latched in
 * stopped_ and stop_status_, and later calls return it with nothing consumed. Reset clears the
 * latch through Start, StartStream and Initialise on the same stream.
 */
#include "codec/lzma_library_decoder.h"

namespace kestrel::codec {

// lzma_end frees what the last Initialise allocated.
LzmaLibraryDecoder::~LzmaLibraryDecoder() { lzma_end(&stream_); }

lzma_ret LzmaLibraryDecoder::StartStream() {
  stopped_ = false;
  return Initialise(&stream_);
}

bool LzmaLibraryDecoder::Reset() { return Start(); }

DecodeStatus LzmaLibraryDecoder::StatusOf(lzma_ret result) {
  switch (result) {
    case LZMA_OK: return DecodeStatus::kMore;
    // No progress was possible: the caller has to bring input or room.
    case LZMA_BUF_ERROR: return DecodeStatus::kMore;
    case LZMA_STREAM_END: return DecodeStatus::kEnd;
    case LZMA_MEM_ERROR: return DecodeStatus::kMemoryLimit;
    // A dictionary above memory_limit is reported as a memory limit rather than as damage.
    case LZMA_MEMLIMIT_ERROR: return DecodeStatus::kMemoryLimit;
    default: return DecodeStatus::kDataError;
  }
}

DecodeStep LzmaLibraryDecoder::Decode(const unsigned char* input, size_t input_size, unsigned char* output,
                                      size_t output_capacity) {
  DecodeStep step;
  if (stopped_) {
    step.status = stop_status_;
    return step;
  }
  stream_.next_in = input;
  // liblzma counts in size_t, so no clamping is needed here.
  stream_.avail_in = input_size;
  stream_.next_out = output;
  stream_.avail_out = output_capacity;
  const lzma_ret result = lzma_code(&stream_, LZMA_RUN);
  step.consumed = input_size - stream_.avail_in;
  step.produced = output_capacity - stream_.avail_out;
  step.status = StatusOf(result);
  if (step.status != DecodeStatus::kMore) {
    stopped_ = true;
    stop_status_ = step.status;
  }
  return step;
}

}  // namespace kestrel::codec
