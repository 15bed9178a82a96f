// An xz file, or the xz payload of an RPM package. Streams back to back,
// with the zero padding the format allows between them, are read as one,
// as xz -d does.
#pragma once

#include "tar/decoder_stream.h"

namespace kestrel::tar {

// The signature of an xz stream.
constexpr unsigned char kXzMagic[] = {0xFD, '7', 'z', 'X', 'Z', 0x00};

class CXzStream : public CDecoderStream {
 public:
  CXzStream();

 protected:
  std::unique_ptr<codec::StreamDecoder> MakeDecoder() const override;
  size_t SignatureLength() const override;
  bool FollowingStreamStarts(const unsigned char* head) const override;
  bool SkipsZeroPadding() const override { return true; }
};

}  // namespace kestrel::tar
