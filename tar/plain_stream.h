// An uncompressed archive file.
#pragma once

#include <cstdio>
#include <vector>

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

  // Hands back the count bytes the last read delivered (a sniff of the
  // file's start): the next reads deliver them again.
  void Unread(const void* bytes, size_t count);

 private:
  // Bytes handed back, delivered again before the file's.
  size_t Replay(void* buffer, size_t length);
  size_t ReplayLeft() const { return replay_.size() - replay_at_; }

  BufferedFile file_;
  std::vector<unsigned char> replay_;
  size_t replay_at_ = 0;
};

}  // namespace kestrel::tar
