// The bit reader both ARJ decoders read through: most significant bit first,
// taking at most the entry's compressed bytes from its input and zero bytes
// after them, so that a decoder never reads past its entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kestrel::arj {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "refills load eight bytes and swap them");

class BitReader {
 public:
  static constexpr unsigned kMaxFillBits = 20;  // what a corrupt small length can ask for
  static constexpr unsigned kMaxGetBits = 16;

  // Resets and takes the first 16 bits. available is the entry's compressed
  // size; the input stands at its first byte. A failed read yields 0xFF
  // bytes, which the entry's data check then catches.
  void Start(std::FILE* input, uint32_t available);

  // The next 16 bits of the stream (the format's "bit window").
  uint32_t Window() const { return static_cast<uint32_t>(bits_ >> 48); }

  // Drops the top n bits (n at most kMaxFillBits).
  void FillBits(unsigned n) {
    bits_ <<= n;
    count_ -= n;
    if (count_ < kRefillBelow) Refill();
  }

  // The top n bits (n at most kMaxGetBits; 0 for n 0), then FillBits(n).
  uint32_t GetBits(unsigned n) {
    const uint32_t value = n == 0 ? 0 : static_cast<uint32_t>(bits_ >> (64 - n));
    FillBits(n);
    return value;
  }

  // Compressed bytes the format's reader would have taken by now: the two of
  // its start and one per eight bits dropped, never more than were available.
  uint32_t BytesTaken() const;

 private:
  friend class BitCursor;

  static constexpr unsigned kRefillBelow = 32;
  static constexpr size_t kInputCapacity = 65536;

  void Refill() {
    // Eight bytes at once while the buffer has them: the bytes that fit go
    // in below the valid bits, the rest wait for the next refill. At least
    // one bit stays free, as the cursor's refill shifts by the valid count.
    if (bufferEnd_ - bufferPos_ >= 8) {
      uint64_t next;
      std::memcpy(&next, buffer_ + bufferPos_, 8);
      next = __builtin_bswap64(next);
      const unsigned bytes = (63 - count_) / 8;
      const unsigned spare = 64 - count_ - 8 * bytes;
      bits_ |= (next >> count_) & ~((uint64_t{1} << spare) - 1);
      bufferPos_ += bytes;
      fetched_ += bytes;
      count_ += 8 * bytes;
      return;
    }
    RefillByBytes();
  }
  void RefillByBytes();
  uint8_t NextByte();
  void ReadInput();

  uint64_t bits_ = 0;      // left-aligned: bit 63 is the next bit
  unsigned count_ = 0;     // valid bits in bits_, at most 63
  uint64_t fetched_ = 0;   // bytes put into bits_ since the start
  std::FILE* input_ = nullptr;
  uint32_t available_ = 0;   // the entry's compressed size
  uint32_t inputLeft_ = 0;   // compressed bytes not yet read from the input
  size_t bufferPos_ = 0;
  size_t bufferEnd_ = 0;
  uint8_t buffer_[kInputCapacity];
};

}  // namespace kestrel::arj
