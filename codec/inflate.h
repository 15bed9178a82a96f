// Decoding raw deflate data, the one interface over the inflate
// implementations this build carries: ISA-L's on x86-64 Linux, zlib's
// everywhere (and as the only one elsewhere). Callers read and check
// their own wrappers (a ZIP entry's sizes and CRC-32, a gzip member's
// header and trailer); the decoders see deflate blocks only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel::codec {

enum class InflateStatus {
  kOk,         // decoded as far as the input and the output room allowed
  kEnd,        // the stream's last block has ended and all of it came out
  kDataError,  // the bytes are not a deflate stream
};

// One deflate stream at a time, fed and drained in pieces of any size.
class Inflater {
 public:
  virtual ~Inflater() = default;
  // Decodes from *in (in_left bytes) into *out (out_left bytes of room),
  // moving both forward. A decoder may hold back a few input bytes it has
  // taken until more follow. Once kEnd or kDataError has come, every later
  // call returns it again until Reset. kOk with neither pointer moved means
  // more input is needed (or more room).
  virtual InflateStatus Inflate(const uint8_t** in, size_t* in_left, uint8_t** out, size_t* out_left) = 0;
  // After kEnd: copies the input bytes the decoder took beyond the stream's
  // end (whole bytes left in its bit buffer; at most kMaxBytesPastEnd), in
  // order, and returns their count. They belong to whatever follows the
  // stream, a gzip member's trailer for one.
  virtual size_t BytesPastEnd(uint8_t* bytes) const = 0;
  // Ready for a new stream.
  virtual void Reset() = 0;
};

constexpr size_t kMaxBytesPastEnd = 8;

// One implementation: its name, its decoder (nullptr when memory is
// short) and its CRC-32 (the ZIP and gzip one: reflected, 0xEDB88320).
struct InflateImplementation {
  const char* name;
  std::unique_ptr<Inflater> (*make)();
  uint32_t (*crc32)(uint32_t crc, const uint8_t* data, size_t length);
};

// Every implementation this build carries, the one in use first.
const std::vector<InflateImplementation>& InflateImplementations();

// The implementation in use.
std::unique_ptr<Inflater> NewInflater();
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* data, size_t length);

// zlib's inflate refuses some damaged streams that a faster one decodes
// into wrong bytes (an incomplete code set, for one). Where bytes came out
// wrong, a caller decodes the stream again with this one to tell damage
// from a wrong checksum, as a build with zlib alone would. Null when the
// implementation in use is zlib's.
std::unique_ptr<Inflater> NewRefereeInflater();

}  // namespace kestrel::codec
