/*
 * Sends inflating and CRC-32 to the first listed implementation. The referee is zlib's inflater,
 * given only when the one in use has a different make function.
 */
#include "codec/inflate.h"

#include "codec/inflate_implementations.h"

namespace kestrel::codec {

std::unique_ptr<Inflater> NewInflater() { return InflateImplementations().front().make(); }

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* data, size_t length) {
  return InflateImplementations().front().crc32(crc, data, length);
}

std::unique_ptr<Inflater> NewRefereeInflater() {
  const InflateImplementation zlib = ZlibInflate();
  if (InflateImplementations().front().make == zlib.make) return nullptr;
  return zlib.make();
}

}  // namespace kestrel::codec
