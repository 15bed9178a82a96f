// A decoder's inner loop reads through a cursor: the reader's bit state
// copied into locals, which the compiler keeps in registers where the
// reader's members would make a round trip through memory on every symbol.
#pragma once

#include <cstdint>
#include <cstring>

#include "arj/arj_bit_reader.h"

namespace kestrel::arj {

class BitCursor {
 public:
  // Bits held after a refill: one refill covers a symbol, a distance code
  // and its extra bits (16 + 16 + 15 at most).
  static constexpr unsigned kBitsAfterRefill = 56;

  explicit BitCursor(BitReader& reader) : reader_(reader) { Load(); }
  BitCursor(const BitCursor&) = delete;
  BitCursor& operator=(const BitCursor&) = delete;

  // Tops the held bits up to at least kBitsAfterRefill. Branch-free while
  // the buffer holds eight more bytes: the bytes that fit go in whole, and
  // the bits of the next byte that land below them are the stream's own,
  // so loading them again later changes nothing.
  void Refill() {
    if (BufferedBytes() >= kBytesPerRefill) {
      RefillFromBuffer();
    } else if (drained_) {
      // Past the entry's bytes the stream is zeros, which the bits below
      // the held ones already are.
      zeroBytes_ += (63 - count_) >> 3;
      count_ |= kBitsAfterRefill;
    } else {
      Store();
      reader_.RefillByBytes();
      Load();
    }
  }

  // What RefillFromBuffer reads, and the most it moves on by.
  static constexpr size_t kBytesPerRefill = 8;
  static constexpr size_t kMostBytesTaken = 7;
  // Bytes buffered from the read position on.
  size_t BufferedBytes() const { return static_cast<size_t>(end_ - pos_); }
  // Refill's branch-free step, for a caller that has seen that
  // BufferedBytes() holds kBytesPerRefill.
  void RefillFromBuffer() {
    const unsigned bytes = (63 - count_) >> 3;
    uint64_t next;
    std::memcpy(&next, pos_, kBytesPerRefill);
    bits_ |= __builtin_bswap64(next) >> count_;
    pos_ += bytes;
    count_ |= kBitsAfterRefill;
  }

  uint32_t Window() const { return static_cast<uint32_t>(bits_ >> 48); }
  uint32_t Peek32() const { return static_cast<uint32_t>(bits_ >> 32); }
  void Drop(unsigned n) {
    bits_ <<= n;
    count_ -= n;
  }
  // The top n bits (n at most 16; 0 for n 0), dropped.
  uint32_t Take(unsigned n) {
    const uint32_t value = n == 0 ? 0 : static_cast<uint32_t>(bits_ >> (64 - n));
    Drop(n);
    return value;
  }

  // Hands the state back to the reader, before anything else reads through
  // it; Load takes it again afterwards.
  void Store() {
    reader_.bits_ = bits_;
    reader_.count_ = count_;
    reader_.fetched_ += static_cast<uint64_t>(pos_ - loadedPos_) + zeroBytes_;
    reader_.bufferPos_ = static_cast<size_t>(pos_ - reader_.buffer_);
    zeroBytes_ = 0;
  }
  void Load() {
    bits_ = reader_.bits_;
    count_ = reader_.count_;
    pos_ = reader_.buffer_ + reader_.bufferPos_;
    loadedPos_ = pos_;
    end_ = reader_.buffer_ + reader_.bufferEnd_;
    drained_ = reader_.inputLeft_ == 0 && pos_ == end_;
  }

 private:
  BitReader& reader_;
  uint64_t bits_ = 0;
  unsigned count_ = 0;
  const uint8_t* pos_ = nullptr;
  const uint8_t* loadedPos_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool drained_ = false;     // the entry's bytes are all in bits_
  uint64_t zeroBytes_ = 0;   // zero bytes put in since the last Load
};

}  // namespace kestrel::arj
