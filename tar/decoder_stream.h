// A compressed file read through one of the shared decoders (bzip2, xz,
// lzma, zstd), from the start of the file or of an RPM package's payload.
// The decoder writes straight into the caller's buffer; the file is read in
// long runs into one input buffer, with no stdio buffer in between. Files
// that hold several streams back to back are read as one, as the tools do;
// whatever follows the last stream without a signature is ignored. A read
// that meets damage or the file's early end fails whole (-1).
#pragma once

#include <memory>

#include "codec/stream_decoder.h"
#include "platform/file_stream.h"
#include "tar/file_handle.h"
#include "tar/packed_stream.h"

namespace kestrel::tar {

class CDecoderStream : public CPackedStream {
 public:
  ~CDecoderStream() override { Close(); }

  bool Open(const char* path, const char* mode) override;
  bool OpenWithContents(const char* path, std::vector<unsigned char>&& contents) override;
  int Read(void* buffer, int length) override;
  int Write(const void* buffer, int length) override;
  int Seek(int64_t offset, int whence) override;
  void Close() override;
  int Kind() const override { return kind_; }

 protected:
  CDecoderStream(const char* suffix, int kind) : CPackedStream(suffix), kind_(kind) {}

  // Where the compressed data starts in the file: 0, or an RPM package's
  // payload offset.
  int64_t StartOffset() const { return start_offset_; }
  // After Open: the first bytes of the compressed data, as far as the first
  // read of the file went; whole_file tells whether they run to its end.
  const unsigned char* Peek(size_t* available, bool* whole_file) const;
  // The file's last count bytes, read without moving the stream.
  bool ReadFileTail(unsigned char* out, size_t count);

  virtual std::unique_ptr<codec::StreamDecoder> MakeDecoder() const = 0;
  // How many bytes FollowingStreamStarts looks at; 0 when streams are never
  // joined.
  virtual size_t SignatureLength() const = 0;
  // Whether the bytes behind an ended stream start another one.
  virtual bool FollowingStreamStarts(const unsigned char* head) const = 0;
  // Zero bytes a format allows between streams, skipped before the test.
  virtual bool SkipsZeroPadding() const { return false; }
  // Whether small reads may be served from a larger decoded run. A decoder
  // that drops what a call decoded when the call meets damage must not run
  // ahead of the reads: the bytes before the damage would be lost.
  virtual bool DecodesAhead() const { return true; }

 private:
  enum class State { kClosed, kReading, kEnded, kFailed };

  // Reads more of the file behind what is left unread; false at its end.
  bool Refill();
  // Reads the first input, and moves behind an RPM package's headers.
  bool StartAtPayload();
  // At the end of one stream: starts the next one if another follows.
  void StartFollowingStream();
  size_t Unread() const { return input_end_ - input_position_; }
  // Decodes up to wanted bytes into out, moving to following streams.
  size_t DecodeInto(unsigned char* out, size_t wanted);
  // Copies up to wanted bytes of the decoded run into out.
  size_t TakeDecoded(unsigned char* out, size_t wanted);

  const int kind_;
  platform::FileHandle file_;
  std::unique_ptr<codec::StreamDecoder> decoder_;
  int64_t start_offset_ = 0;
  int64_t file_size_ = -1;
  std::unique_ptr<unsigned char[]> input_;
  size_t input_size_ = 0;
  size_t input_position_ = 0;
  size_t input_end_ = 0;
  bool file_ended_ = false;
  State state_ = State::kClosed;
  std::unique_ptr<unsigned char[]> discard_;
  std::unique_ptr<unsigned char[]> decoded_;  // decoded bytes not yet read
  size_t decoded_position_ = 0;
  size_t decoded_end_ = 0;
};

}  // namespace kestrel::tar
