// An .lzma file (the older single-stream form of the xz tools), or such a
// payload of an RPM package. The form has no signature: a header is
// recognised by its usual property byte, a dictionary size the tools write
// and a plausible uncompressed size.
#pragma once

#include <cstddef>

#include "tar/decoder_stream.h"

namespace kestrel::tar {

constexpr size_t kLzmaHeaderSize = 13;
// Whether the first kLzmaHeaderSize bytes look like an .lzma header.
bool LooksLikeLzmaHeader(const unsigned char* head);

class CLzmaStream : public CDecoderStream {
 public:
  CLzmaStream();

 protected:
  std::unique_ptr<codec::StreamDecoder> MakeDecoder() const override;
  // One stream per file: the form cannot say where another would start.
  size_t SignatureLength() const override { return 0; }
  bool FollowingStreamStarts(const unsigned char*) const override { return false; }
};

}  // namespace kestrel::tar
