// Little-endian and variable-length fields of RAR headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::rar {

// The longest variable-length number: ten bytes of seven bits.
constexpr size_t kMaxVintLength = 10;

inline uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A variable-length number: seven bits a byte, low first, high bit set on
// all but the last byte.
class VintReader {
 public:
  VintReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  bool Read(uint64_t* value) {
    uint64_t result = 0;
    for (size_t shift = 0, count = 0; count < kMaxVintLength; ++count, shift += 7) {
      if (at_ >= size_) return false;
      const unsigned char byte = data_[at_++];
      if (shift < 64) result |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) {
        *value = result;
        return true;
      }
    }
    return false;
  }
  bool Skip(size_t count) {
    if (size_ - at_ < count) return false;
    at_ += count;
    return true;
  }
  bool Read32(uint32_t* value) {
    if (size_ - at_ < 4) return false;
    *value = Le32(data_ + at_);
    at_ += 4;
    return true;
  }
  size_t at() const { return at_; }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace kestrel::rar
