#include "arj/arj_bit_reader.h"

#include <algorithm>
#include <cstring>

namespace kestrel::arj {
namespace {

constexpr uint8_t kFailedReadByte = 0xFF;
constexpr unsigned kBitsPerWord = 64;

}  // namespace

void BitReader::Start(std::FILE* input, uint32_t available) {
  input_ = input;
  available_ = available;
  inputLeft_ = available;
  bufferPos_ = 0;
  bufferEnd_ = 0;
  bits_ = 0;
  count_ = 0;
  fetched_ = 0;
  RefillByBytes();
}

uint32_t BitReader::BytesTaken() const {
  const uint64_t consumed = fetched_ * 8 - count_;  // bits dropped since the start
  const uint64_t taken = 2 + (consumed + 7) / 8;
  return static_cast<uint32_t>(std::min<uint64_t>(taken, available_));
}

void BitReader::ReadInput() {
  const size_t want = std::min<size_t>(kInputCapacity, inputLeft_);
  size_t got = want == 0 ? 0 : std::fread(buffer_, 1, want, input_);
  if (got < want) std::memset(buffer_ + got, kFailedReadByte, want - got);
  inputLeft_ -= static_cast<uint32_t>(want);
  bufferPos_ = 0;
  bufferEnd_ = want;
}

uint8_t BitReader::NextByte() {
  if (bufferPos_ == bufferEnd_) {
    if (inputLeft_ == 0) return 0;
    ReadInput();
  }
  return buffer_[bufferPos_++];
}

void BitReader::RefillByBytes() {
  // Whole bytes go in below the valid bits until at most seven are free
  // (never all 64 valid, so that a shift by the free count stays defined).
  while (count_ < kBitsPerWord - 8) {
    bits_ |= static_cast<uint64_t>(NextByte()) << (kBitsPerWord - 8 - count_);
    ++fetched_;
    count_ += 8;
  }
}

}  // namespace kestrel::arj
