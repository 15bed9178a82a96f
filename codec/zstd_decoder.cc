// zstd frames through libzstd's streaming decoder, with a window ceiling.
#include <zstd.h>
#include <zstd_errors.h>

#include "codec/stream_decoder.h"

namespace kestrel::codec {
namespace {

class ZstdDecoder : public StreamDecoder {
 public:
  explicit ZstdDecoder(ZSTD_DCtx* context) : context_(context) {}
  ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }

  DecodeStep Decode(const unsigned char* input, size_t input_size, unsigned char* output,
                    size_t output_capacity) override {
    DecodeStep step;
    if (stopped_) {
      step.status = stop_status_;
      return step;
    }
    ZSTD_inBuffer in = {input, input_size, 0};
    ZSTD_outBuffer out = {output, output_capacity, 0};
    const size_t result = ZSTD_decompressStream(context_, &out, &in);
    step.consumed = in.pos;
    step.produced = out.pos;
    if (ZSTD_isError(result)) {
      // A frame whose window is above the ceiling fails here, before
      // anything is allocated for it.
      step.status = ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation ? DecodeStatus::kMemoryLimit
                                                                               : DecodeStatus::kDataError;
    } else if (result == 0) {
      // The frame is complete and every byte of it has been delivered.
      step.status = DecodeStatus::kEnd;
    }
    if (step.status != DecodeStatus::kMore) {
      stopped_ = true;
      stop_status_ = step.status;
    }
    return step;
  }

  bool Reset() override {
    stopped_ = false;
    return !ZSTD_isError(ZSTD_DCtx_reset(context_, ZSTD_reset_session_only));
  }

 private:
  ZSTD_DCtx* const context_;
  bool stopped_ = false;
  DecodeStatus stop_status_ = DecodeStatus::kEnd;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeZstdDecoder(int window_log_max) {
  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (context == nullptr) return nullptr;
  if (ZSTD_isError(ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, window_log_max))) {
    ZSTD_freeDCtx(context);
    return nullptr;
  }
  return std::make_unique<ZstdDecoder>(context);
}

}  // namespace kestrel::codec
