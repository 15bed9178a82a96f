// A gzip file, or the gzip payload of an RPM package: zlib decompresses
// from the payload's start; our own parse of the gzip header supplies the
// stored name, the time and the trailer's size.
#pragma once

#include <zlib.h>

#include <string>

#include "tar/packed_stream.h"

namespace kestrel::tar {

class CGzipStream : public CPackedStream {
 public:
  CGzipStream() : CPackedStream(".gz") {}
  ~CGzipStream() override { Close(); }

  bool Open(const char* path, const char* mode) override;
  int Read(void* buffer, int length) override;
  int Write(const void* buffer, int length) override;
  int Seek(int64_t offset, int whence) override;
  void Close() override;
  int Kind() const override;

 private:
  // False when the bytes at offset do not start a gzip member.
  bool ParseHeader(int64_t offset);

  gzFile handle_ = nullptr;
  int64_t position_ = 0;  // uncompressed bytes read or passed over
  int method_ = 0;
  int flags_ = 0;
  uint32_t header_time_ = 0;
  int extra_flags_ = 0;
  int os_ = 0;
  std::string stored_name_;
  std::string stored_comment_;
};

}  // namespace kestrel::tar
