#include "tar/lzma_stream.h"

#include <cstdint>

#include "tar/kind.h"

namespace kestrel::tar {
namespace {

// lc=3, lp=0, pb=2: what every preset of the tools writes.
constexpr unsigned char kUsualProperties = 0x5D;
constexpr size_t kDictionaryOffset = 1;
constexpr size_t kSizeOffset = 5;
// The tools write dictionaries of 2^n or 2^n + 2^(n-1) bytes, 4 KiB at
// least.
constexpr uint32_t kSmallestDictionary = 4096;
// A stated size beyond 256 GiB is taken for something else; all ones means
// "not stated, the data ends with a marker".
constexpr uint64_t kLargestStatedSize = uint64_t{1} << 38;

uint64_t LittleEndian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool IsToolDictionary(uint32_t size) {
  if (size < kSmallestDictionary) return false;
  const uint32_t low = size & (~size + 1);  // the lowest bit set
  return size == low || size == low + (low << 1);
}

}  // namespace

bool LooksLikeLzmaHeader(const unsigned char* head) {
  if (head[0] != kUsualProperties) return false;
  if (!IsToolDictionary(static_cast<uint32_t>(LittleEndian(head + kDictionaryOffset, 4)))) return false;
  const uint64_t size = LittleEndian(head + kSizeOffset, 8);
  return size == UINT64_MAX || size < kLargestStatedSize;
}

CLzmaStream::CLzmaStream() : CDecoderStream(".lzma", KIND_LZMA) {}

std::unique_ptr<codec::StreamDecoder> CLzmaStream::MakeDecoder() const { return codec::MakeLzmaAloneDecoder(); }

}  // namespace kestrel::tar
