#include "arj/arj_header_search.h"

#include <cstring>
#include <memory>
#include <new>

#include "arj/arj_crc.h"
#include "arj/arj_format.h"
#include "platform/file_stream.h"

namespace kestrel::arj {
namespace {

constexpr size_t kScanBlock = 64 * 1024;
constexpr size_t kFramingSize = 4;     // identifier and basic header size
constexpr size_t kCheckValueSize = 4;  // behind the basic header
constexpr size_t kLongestHeader = kFramingSize + ARJ_HEADER_MAX + kCheckValueSize;
constexpr size_t kBufferSize = kScanBlock + kLongestHeader;
constexpr uint8_t kIdentifierLow = ARJ_HEADER_ID & 0xFF;
constexpr uint8_t kIdentifierHigh = ARJ_HEADER_ID >> 8;
// Checking a candidate costs its basic header's length. The search checks
// at most one longest header more than the bytes it passed over, so it never
// costs much more than reading them. Real data holds a near-header about
// once a megabyte and stays far below; a file built of near-headers does not.
constexpr uint64_t kCheckAllowance = kLongestHeader;

uint32_t Long(const uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Whether the bytes at header (available of them, the file's end behind
// them when fewer than a longest header) are a header a read would accept.
// The identifier is already matched.
bool ChecksOut(const uint8_t* header, size_t available, uint64_t* checked) {
  if (available < kFramingSize) return false;
  const size_t size = header[2] | (header[3] << 8);
  if (size == 0) return true;  // the end-of-archive marker
  if (size > ARJ_HEADER_MAX || available < kFramingSize + size + kCheckValueSize) return false;
  *checked += size;
  const uint8_t* basic = header + kFramingSize;
  return ~UpdateCrc(kCrcInitial, basic, size) == Long(basic + size);
}

}  // namespace

bool SeekNextArjHeader(std::FILE* archive, int64_t from) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kBufferSize]);
  if (!buffer || !platform::SeekFile(archive, from, SEEK_SET)) return false;
  uint8_t* bytes = buffer.get();
  int64_t bufferStart = from;  // file offset of bytes[0]
  size_t filled = 0;
  size_t pos = 0;
  uint64_t checked = 0;
  for (;;) {
    // Keep the unexamined tail, then fill up behind it.
    std::memmove(bytes, bytes + pos, filled - pos);
    bufferStart += static_cast<int64_t>(pos);
    filled -= pos;
    pos = 0;
    const size_t wanted = kBufferSize - filled;
    const size_t got = std::fread(bytes + filled, 1, wanted, archive);
    filled += got;
    const bool atEnd = got < wanted;
    // Every candidate examined has a longest header's bytes behind it, or
    // the file's end.
    const size_t examined = atEnd ? filled : filled - kLongestHeader;
    while (pos < examined) {
      const void* hit = std::memchr(bytes + pos, kIdentifierLow, examined - pos);
      if (hit == nullptr) {
        pos = examined;
        break;
      }
      const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes);
      if (at + 1 < filled && bytes[at + 1] == kIdentifierHigh && ChecksOut(bytes + at, filled - at, &checked)) {
        return platform::SeekFile(archive, bufferStart + static_cast<int64_t>(at), SEEK_SET);
      }
      const uint64_t passedOver = static_cast<uint64_t>(bufferStart - from) + at;
      if (checked > kCheckAllowance + passedOver) return false;
      pos = at + 1;
    }
    if (atEnd) return false;
  }
}

}  // namespace kestrel::arj
