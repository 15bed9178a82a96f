// A zstd file, or the zstd payload of an RPM package. Frames back to back,
// skippable frames among them, are read as one, as zstd -d does.
#pragma once

#include "tar/decoder_stream.h"

namespace kestrel::tar {

// A zstd frame's signature, and the first bytes of a skippable frame's
// (whose low four bits of the first byte are free).
constexpr unsigned char kZstdMagic[] = {0x28, 0xB5, 0x2F, 0xFD};
constexpr unsigned char kZstdSkippableMagic[] = {0x50, 0x2A, 0x4D, 0x18};

class CZstdStream : public CDecoderStream {
 public:
  CZstdStream();

 protected:
  std::unique_ptr<codec::StreamDecoder> MakeDecoder() const override;
  size_t SignatureLength() const override;
  bool FollowingStreamStarts(const unsigned char* head) const override;
  // The zstd library drops a call's output when the call meets damage.
  bool DecodesAhead() const override { return false; }
};

// Whether head starts a zstd frame or a skippable frame.
bool StartsZstdFrame(const unsigned char* head);

}  // namespace kestrel::tar
