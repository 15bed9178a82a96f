// A bzip2 file. Files made by parallel compressors hold several bzip2
// streams back to back; they are read as one, as bzip2 -d does.
#pragma once

#include <bzlib.h>

#include <cstdio>

#include "tar/file_handle.h"
#include "tar/packed_stream.h"

namespace kestrel::tar {

class CBzip2Stream : public CPackedStream {
 public:
  CBzip2Stream() : CPackedStream(".bz2") {}
  ~CBzip2Stream() override { Close(); }

  bool Open(const char* path, const char* mode) override;
  int Read(void* buffer, int length) override;
  int Write(const void* buffer, int length) override;
  void Close() override;
  int Kind() const override;

 private:
  enum class State { kClosed, kReading, kEnded, kFailed };

  // At the end of one bzip2 stream: starts the next one if more follow.
  void StartNextStream();
  void CloseDecoder();

  BufferedFile file_;
  BZFILE* decoder_ = nullptr;
  State state_ = State::kClosed;
};

}  // namespace kestrel::tar
