// A bzip2 file, or the bzip2 payload of an RPM package. Files made by
// parallel compressors hold several bzip2 streams back to back; they are
// read as one, as bzip2 -d does.
#pragma once

#include "tar/decoder_stream.h"

namespace kestrel::tar {

class CBzip2Stream : public CDecoderStream {
 public:
  CBzip2Stream();

 protected:
  std::unique_ptr<codec::StreamDecoder> MakeDecoder() const override;
  size_t SignatureLength() const override;
  bool FollowingStreamStarts(const unsigned char* head) const override;
};

}  // namespace kestrel::tar
