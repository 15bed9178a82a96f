// A file in the Unix compress format (signature 1F 9D): adaptive LZW with
// codes of 9 up to 16 bits and, in block mode, a table-clear code. Input is
// decoded a whole buffer at a time into a ring buffer, from which Read
// copies what the caller asks for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tar/file_handle.h"
#include "tar/packed_stream.h"

namespace kestrel::tar {

class CCompressStream : public CPackedStream {
 public:
  CCompressStream();
  ~CCompressStream() override { Close(); }

  bool Open(const char* path, const char* mode) override;
  // Decoded bytes copied; 0 once the data has ended. A data error ends the
  // call with what was copied before it, or -1 if nothing was; a later call
  // decodes on behind the bad code.
  int Read(void* buffer, int length) override;
  int Write(const void* buffer, int length) override;
  void Close() override;
  int Kind() const override;

  // One decoding pass over the input buffer; false on a data error.
  bool Refill();

  // The ring holds one pass's output at most, whatever the file's size.
  int ring_capacity() const { return ring_capacity_; }

  static constexpr int kMaxCodeBits = 16;
  static constexpr int kTableSize = 1 << kMaxCodeBits;
  static constexpr int kStackSize = 65535;
  static constexpr int kInputCapacity = 576;
  static constexpr int kFileChunk = 512;

 private:
  int RingUsed() const { return (ring_write_ - ring_read_) & (ring_capacity_ - 1); }
  bool RingEmpty() const { return ring_write_ == ring_read_; }
  // Makes room for count more bytes, doubling the capacity as needed.
  void GrowRing(int count);
  void WriteRing(const uint8_t* bytes, int count) {
    // Within a pass the ring normally has room behind the write index.
    if (ring_write_ >= ring_read_ && ring_write_ + count < ring_capacity_) {
      std::memcpy(ring_.get() + ring_write_, bytes, static_cast<size_t>(count));
      ring_write_ += count;
      return;
    }
    WriteRingWrapping(bytes, count);
  }
  void WriteRingWrapping(const uint8_t* bytes, int count);
  // Writes the string of chain (with last_byte behind it when repeat) into
  // the ring in one piece, from its end. False, writing nothing the ring
  // keeps, when there is no room behind the write index or length does not
  // match the chain.
  bool WriteStringDirect(int chain, int length, bool repeat, int* last_byte);
  // Drops the input before bitPos and, when little is left, reads more.
  void DiscardAndFill();
  void ClearPrefixes();

  BufferedFile file_;
  int max_bits_ = 0;
  uint16_t prefix_[kTableSize];
  uint8_t suffix_[kTableSize];
  // For each code: the length of its string.
  uint16_t length_[kTableSize];
  uint8_t stack_[kStackSize];
  // Three bytes beyond the buffer let a code be fetched with one 24-bit
  // load; the bits they add are masked off.
  uint8_t input_[kInputCapacity + 3];
  bool ended_ = false;
  std::unique_ptr<uint8_t[]> ring_;
  int ring_capacity_ = 2;
  int ring_read_ = 0;
  int ring_write_ = 0;
  int last_byte_ = 0;
  int prev_code_ = -1;
  int bit_pos_ = 0;
  int next_code_ = 0;
  int code_limit_ = 0;
  int code_bits_ = 0;
  int last_read_ = 0;
  int buf_fill_ = 0;
  bool block_mode_ = false;
};

}  // namespace kestrel::tar
