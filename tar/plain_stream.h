// An uncompressed archive file.
#pragma once

#include <cstdio>

#include "tar/file_handle.h"
#include "tar/packed_stream.h"

namespace kestrel::tar {

class CPlainStream : public CPackedStream {
 public:
  CPlainStream() : CPackedStream(nullptr) {}
  ~CPlainStream() override { Close(); }

  bool Open(const char* path, const char* mode) override;
  int Read(void* buffer, int length) override;
  int Write(const void* buffer, int length) override;
  int Seek(int64_t offset, int whence) override;
  void Close() override;
  int Kind() const override;

 private:
  BufferedFile file_;
};

}  // namespace kestrel::tar
