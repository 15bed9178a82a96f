// A gzip file, or the gzip payload of an RPM package, read member after
// member as gzip -d does (whatever follows the last member without a
// signature is ignored). Our own parse of the first member's header
// supplies the stored name and time, the file's last four bytes the size.
#pragma once

#include <string>

#include "tar/decoder_stream.h"

namespace kestrel::tar {

class CGzipStream : public CDecoderStream {
 public:
  CGzipStream();

  bool Open(const char* path, const char* mode) override;
  bool OpenWithContents(const char* path, std::vector<unsigned char>&& contents) override;

 protected:
  std::unique_ptr<codec::StreamDecoder> MakeDecoder() const override;
  size_t SignatureLength() const override;
  bool FollowingStreamStarts(const unsigned char* head) const override;

 private:
  // False when the bytes at the data's start do not start a gzip member.
  bool ParseHeader();
};

}  // namespace kestrel::tar
