// .lzma files: liblzma's decoder of the "alone" form reads the property
// bytes and the 8-byte size itself.
#include "codec/lzma_library_decoder.h"

namespace kestrel::codec {
namespace {

class LzmaAloneDecoder : public LzmaLibraryDecoder {
 public:
  explicit LzmaAloneDecoder(uint64_t memory_limit) : LzmaLibraryDecoder(memory_limit) {}

 protected:
  lzma_ret Initialise(lzma_stream* stream) override { return lzma_alone_decoder(stream, memory_limit()); }
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeLzmaAloneDecoder(uint64_t memory_limit) {
  auto decoder = std::make_unique<LzmaAloneDecoder>(memory_limit);
  if (!decoder->Start()) return nullptr;
  return decoder;
}

}  // namespace kestrel::codec
