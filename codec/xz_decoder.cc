// .xz streams through liblzma's stream decoder.
#include "codec/lzma_library_decoder.h"

namespace kestrel::codec {
namespace {

// One stream per Reset: the caller decides whether another follows.
constexpr uint32_t kOneStreamFlags = 0;

class XzDecoder : public LzmaLibraryDecoder {
 public:
  explicit XzDecoder(uint64_t memory_limit) : LzmaLibraryDecoder(memory_limit) {}

 protected:
  lzma_ret Initialise(lzma_stream* stream) override {
    return lzma_stream_decoder(stream, memory_limit(), kOneStreamFlags);
  }
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeXzDecoder(uint64_t memory_limit) {
  auto decoder = std::make_unique<XzDecoder>(memory_limit);
  if (!decoder->Start()) return nullptr;
  return decoder;
}

}  // namespace kestrel::codec
