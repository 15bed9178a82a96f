#include "tar/compress_stream.h"

#include <algorithm>
#include <cstring>

#include "tar/kind.h"

namespace kestrel::tar {
namespace {

constexpr uint8_t kMagic1 = 0x1F;
constexpr uint8_t kMagic2 = 0x9D;
constexpr int kHeaderBytes = 3;
constexpr uint8_t kMaxBitsMask = 0x1F;
constexpr uint8_t kBlockModeFlag = 0x80;
constexpr int kInitialBits = 9;
constexpr int kInitialCodeLimit = (1 << kInitialBits) - 1;
constexpr int kClearCode = 256;
constexpr int kFirstFreeCode = 257;
constexpr int kLiteralCodes = 256;
constexpr int kRefillThreshold = 64;
constexpr int kInitialRingCapacity = 2;
constexpr int kMaxLength = 0xFFFF;
// Clearing wipes 256 bytes of the prefix table, which are the entries of
// the literal codes: chains never follow those, so it changes nothing.
constexpr size_t kClearedPrefixBytes = 256;

// The next multiple of unit at or above value.
int RoundUp(int value, int unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

CCompressStream::CCompressStream()
    : CPackedStream(".z"), ring_(new uint8_t[kInitialRingCapacity]), ring_capacity_(kInitialRingCapacity) {
  std::memset(prefix_, 0, sizeof prefix_);
  std::memset(suffix_, 0, sizeof suffix_);
  // A code no entry has set chains through its zero prefix to literal 0.
  std::fill(length_, length_ + kLiteralCodes, uint16_t{1});
  std::fill(length_ + kLiteralCodes, length_ + kTableSize, uint16_t{2});
  std::memset(input_, 0, sizeof input_);
}

bool CCompressStream::Open(const char* path, const char* mode) {
  Close();
  path_ = path;
  if (std::strchr(mode, 'w') != nullptr) return false;
  if (!file_.OpenForReading(path)) return false;
  last_read_ = static_cast<int>(std::fread(input_, 1, kFileChunk, file_.get()));
  buf_fill_ = last_read_;
  if (buf_fill_ < kHeaderBytes || input_[0] != kMagic1 || input_[1] != kMagic2) return false;
  max_bits_ = input_[2] & kMaxBitsMask;
  if (max_bits_ > kMaxCodeBits) return false;
  block_mode_ = (input_[2] & kBlockModeFlag) != 0;
  next_code_ = block_mode_ ? kFirstFreeCode : kLiteralCodes;
  code_bits_ = kInitialBits;
  code_limit_ = kInitialCodeLimit;
  prev_code_ = -1;
  last_byte_ = 0;
  bit_pos_ = kHeaderBytes * 8;
  ended_ = false;
  ring_read_ = ring_write_ = 0;
  ClearPrefixes();
  for (int i = 0; i < kLiteralCodes; ++i) suffix_[i] = static_cast<uint8_t>(i);
  return true;
}

void CCompressStream::ClearPrefixes() { std::memset(prefix_, 0, kClearedPrefixBytes); }

void CCompressStream::DiscardAndFill() {
  const int consumed = bit_pos_ / 8;
  if (consumed >= buf_fill_) {
    buf_fill_ = 0;
  } else {
    std::memmove(input_, input_ + consumed, static_cast<size_t>(buf_fill_ - consumed));
    buf_fill_ -= consumed;
  }
  bit_pos_ = 0;
  if (buf_fill_ < kRefillThreshold && file_.get() != nullptr) {
    last_read_ = static_cast<int>(std::fread(input_ + buf_fill_, 1, kFileChunk, file_.get()));
    buf_fill_ += last_read_;
  }
}

void CCompressStream::GrowRing(int count) {
  while (ring_capacity_ - RingUsed() <= count) {
    const int used = RingUsed();
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[static_cast<size_t>(ring_capacity_) * 2]);
    const int first = std::min(used, ring_capacity_ - ring_read_);
    std::memcpy(bigger.get(), ring_.get() + ring_read_, static_cast<size_t>(first));
    std::memcpy(bigger.get() + first, ring_.get(), static_cast<size_t>(used - first));
    ring_ = std::move(bigger);
    ring_capacity_ *= 2;
    ring_read_ = 0;
    ring_write_ = used;
  }
}

void CCompressStream::WriteRingWrapping(const uint8_t* bytes, int count) {
  GrowRing(count);
  const int first = std::min(count, ring_capacity_ - ring_write_);
  std::memcpy(ring_.get() + ring_write_, bytes, static_cast<size_t>(first));
  std::memcpy(ring_.get(), bytes + first, static_cast<size_t>(count - first));
  ring_write_ = (ring_write_ + count) & (ring_capacity_ - 1);
}

[[gnu::always_inline]] inline bool CCompressStream::WriteStringDirect(int chain, int length, bool repeat, int* last_byte) {
  int write = ring_write_;
  if (write < ring_read_ || write + length >= ring_capacity_) return false;
  uint8_t* out = ring_.get() + write + length;
  if (repeat) *--out = static_cast<uint8_t>(*last_byte);
  int code = chain;
  for (int step = length - (repeat ? 2 : 1); step > 0; --step) {
    if (code < kLiteralCodes) return false;
    *--out = suffix_[code];
    code = prefix_[code];
  }
  if (code >= kLiteralCodes) return false;
  *--out = suffix_[code];
  *last_byte = suffix_[code];
  ring_write_ = write + length;
  return true;
}

bool CCompressStream::Refill() {
  const int table_limit = 1 << max_bits_;
  for (;;) {
    DiscardAndFill();
    // While the file still delivers, only whole groups of eight codes are
    // decoded: the compressor pads a group when the code width changes.
    const int bit_limit =
        last_read_ > 0 ? (buf_fill_ - buf_fill_ % code_bits_) * 8 : buf_fill_ * 8 - (code_bits_ - 1);
    // The decoder's state lives in locals while a pass runs: the byte
    // stores below could otherwise alias every field and force reloads.
    int bit_pos = bit_pos_;
    int next_code = next_code_;
    int prev_code = prev_code_;
    int last_byte = last_byte_;
    const int code_bits = code_bits_;
    const uint32_t code_mask = (1u << code_bits) - 1;
    const int code_limit = code_limit_;
    const uint8_t* const input = input_;
    uint16_t* const prefix = prefix_;
    uint8_t* const suffix = suffix_;
    uint8_t* const stack = stack_;
    uint16_t* const lengths = length_;
    enum class PassEnd { kInput, kWidthChange, kClear, kDataError } end = PassEnd::kInput;

    while (bit_limit > bit_pos) {
      if (next_code > code_limit) {
        end = PassEnd::kWidthChange;
        break;
      }
      const int byte = bit_pos >> 3;
      const uint32_t window = input[byte] | static_cast<uint32_t>(input[byte + 1]) << 8 |
                              static_cast<uint32_t>(input[byte + 2]) << 16;
      int code = static_cast<int>((window >> (bit_pos & 7)) & code_mask);
      bit_pos += code_bits;

      if (prev_code == -1) {
        const uint8_t literal = static_cast<uint8_t>(code & 0xFF);
        WriteRing(&literal, 1);
        prev_code = last_byte = code;
        continue;
      }
      if (code == kClearCode && block_mode_) {
        end = PassEnd::kClear;
        break;
      }
      const int incode = code;
      if (code > next_code) {
        end = PassEnd::kDataError;
        break;
      }
      // Each entry knows its string's length, so the string is normally
      // written straight into the ring from its end.
      const bool repeat = code == next_code;
      const int chain = repeat ? prev_code : code;
      const int length = lengths[chain] + (repeat ? 1 : 0);
      if (!WriteStringDirect(chain, length, repeat, &last_byte)) {
        // The stack path: for a ring without room behind its write index,
        // and for a length that does not match the chain, which only a
        // damaged stream with entries left from before a clear can cause.
        // The string is built backwards from the stack's end.
        int top = kStackSize;
        if (repeat) {
          stack[--top] = static_cast<uint8_t>(last_byte);
          code = prev_code;
        }
        while (code >= kLiteralCodes && top > 1) {
          stack[--top] = suffix[code];
          code = prefix[code];
        }
        if (code >= kLiteralCodes) {
          end = PassEnd::kDataError;
          break;
        }
        last_byte = suffix[code];
        stack[--top] = static_cast<uint8_t>(last_byte);
        WriteRing(stack + top, kStackSize - top);
      }
      if (next_code < table_limit) {
        prefix[next_code] = static_cast<uint16_t>(prev_code);
        suffix[next_code] = static_cast<uint8_t>(last_byte);
        // Saturates; a saturated length never matches and takes the stack.
        lengths[next_code] = static_cast<uint16_t>(std::min(lengths[prev_code] + 1, kMaxLength));
        ++next_code;
      }
      prev_code = incode;
    }

    bit_pos_ = bit_pos;
    next_code_ = next_code;
    prev_code_ = prev_code;
    last_byte_ = last_byte;
    switch (end) {
      case PassEnd::kDataError:
        return false;
      case PassEnd::kWidthChange:
        bit_pos_ = RoundUp(bit_pos_, code_bits_ * 8);
        ++code_bits_;
        code_limit_ = code_bits_ == max_bits_ ? table_limit : (1 << code_bits_) - 1;
        continue;
      case PassEnd::kClear:
        ClearPrefixes();
        next_code_ = kLiteralCodes;
        bit_pos_ = RoundUp(bit_pos_, code_bits_ * 8);
        code_bits_ = kInitialBits;
        code_limit_ = kInitialCodeLimit;
        continue;
      case PassEnd::kInput:
        if (last_read_ <= 0) ended_ = true;
        return true;
    }
  }
}

int CCompressStream::Read(void* buffer, int length) {
  if (file_.get() == nullptr || length < 0) return -1;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int total = 0;
  while (length > 0 && !(RingEmpty() && ended_)) {
    if (RingEmpty()) {
      // An empty ring starts over at its beginning, so a pass's output
      // lies in one piece.
      ring_read_ = ring_write_ = 0;
      // A failure with nothing delivered must not look like the end.
      if (!Refill()) return total == 0 ? -1 : total;
      continue;
    }
    const int n = std::min(RingUsed(), length);
    const int first = std::min(n, ring_capacity_ - ring_read_);
    std::memcpy(out + total, ring_.get() + ring_read_, static_cast<size_t>(first));
    std::memcpy(out + total + first, ring_.get(), static_cast<size_t>(n - first));
    ring_read_ = (ring_read_ + n) & (ring_capacity_ - 1);
    length -= n;
    total += n;
  }
  return total;
}

int CCompressStream::Write(const void*, int) { return -1; }

void CCompressStream::Close() {
  file_.Close();
}

int CCompressStream::Kind() const { return KIND_COMPRESS; }

}  // namespace kestrel::tar
