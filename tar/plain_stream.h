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
  // All the file's bytes from its start, read before anything but a sniff
  // whose bytes were handed back; false for a file above limit bytes. Up
  // to the buffer's size a file is read whole by its first read, so this
  // costs no further system call.
  bool TakeWholeFile(std::vector<unsigned char>* contents, uint64_t limit);

 private:
  // Bytes handed back, delivered again before the file's.
  size_t Replay(void* buffer, size_t length);
  size_t ReplayLeft() const { return replay_.size() - replay_at_; }

  BufferedFile file_;
  std::vector<unsigned char> replay_;
  size_t replay_at_ = 0;
};

}  // namespace kestrel::tar
