// bzip2 streams through libbz2's low-level decoder, which reads from and
// writes to the caller's buffers directly.
#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "codec/stream_decoder.h"

namespace kestrel::codec {
namespace {

// The verbosity level passed to BZ2_bzDecompressInit.
constexpr int kQuiet = 0;
// The faster decoder; its memory (about 3.7 MB at the largest block size)
// is fixed by the format.
constexpr int kNotSmall = 0;

class Bzip2Decoder : public StreamDecoder {
 public:
  ~Bzip2Decoder() override { End(); }

  // Any earlier stream is released first, so Reset can reuse the object. Zeroing bz_stream leaves
  // the allocator fields null, so libbz2 uses its default allocator.
  bool Start() {
    End();
    stopped_ = false;
    stream_ = bz_stream{};
    started_ = BZ2_bzDecompressInit(&stream_, kQuiet, kNotSmall) == BZ_OK;
    return started_;
  }

  DecodeStep Decode(const unsigned char* input, size_t input_size, unsigned char* output,
                    size_t output_capacity) override {
    DecodeStep step;
    if (stopped_ || !started_) {
      // A decoder whose initialisation failed reports kMemoryLimit. A stopped one repeats its stop
      // status, and in both cases nothing is consumed.
      step.status = started_ ? stop_status_ : DecodeStatus::kMemoryLimit;
      return step;
    }
    // libbz2 counts in unsigned int.
    const unsigned in_size = static_cast<unsigned>(std::min<size_t>(input_size, UINT_MAX));
    // A buffer larger than UINT_MAX is only partly used in one call; the caller sees this in
    // consumed and produced.
    const unsigned out_size = static_cast<unsigned>(std::min<size_t>(output_capacity, UINT_MAX));
    stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(input));
    stream_.avail_in = in_size;
    stream_.next_out = reinterpret_cast<char*>(output);
    stream_.avail_out = out_size;
    const int result = BZ2_bzDecompress(&stream_);
    // consumed and produced are how far libbz2 lowered the two counters.
    step.consumed = in_size - stream_.avail_in;
    step.produced = out_size - stream_.avail_out;
    step.status = StatusOf(result);
    // Any result but BZ_OK latches the stream's end until Reset.
    if (step.status != DecodeStatus::kMore) {
      stopped_ = true;
      stop_status_ = step.status;
    }
    return step;
  }

  bool Reset() override { return Start(); }

 private:
  // Every other libbz2 code, BZ_DATA_ERROR for one, becomes kDataError.
  static DecodeStatus StatusOf(int result) {
    switch (result) {
      case BZ_OK: return DecodeStatus::kMore;
      case BZ_STREAM_END: return DecodeStatus::kEnd;
      case BZ_MEM_ERROR: return DecodeStatus::kMemoryLimit;
      default: return DecodeStatus::kDataError;
    }
  }

  // The started_ guard means a failed initialisation, or a second call from the destructor, never
  // ends the stream twice.
  void End() {
    if (started_) BZ2_bzDecompressEnd(&stream_);
    started_ = false;
  }

  bz_stream stream_{};
  bool started_ = false;
  bool stopped_ = false;
  DecodeStatus stop_status_ = DecodeStatus::kEnd;
};

}  // namespace

// Returns nullptr when libbz2 cannot set the decoder up.
std::unique_ptr<StreamDecoder> MakeBzip2Decoder() {
  auto decoder = std::make_unique<Bzip2Decoder>();
  if (!decoder->Start()) return nullptr;
  return decoder;
}

}  // namespace kestrel::codec
