/*
 * Plugs the zstd decoder into the shared decoder stream; a following frame is recognized by either
 * the regular four-byte signature or a skippable frame's signature.
 */
#include "tar/zstd_stream.h"

#include <cstring>

#include "tar/kind.h"

namespace kestrel::tar {

bool StartsZstdFrame(const unsigned char* head) {
  if (std::memcmp(head, kZstdMagic, sizeof kZstdMagic) == 0) return true;
  // The mask keeps only the first byte's high four bits, so every value of the free low bits
  // matches; the other three bytes must match exactly.
  return (head[0] & 0xF0) == kZstdSkippableMagic[0] &&
         std::memcmp(head + 1, kZstdSkippableMagic + 1, sizeof kZstdSkippableMagic - 1) == 0;
}

CZstdStream::CZstdStream() : CDecoderStream(".zst", KIND_ZSTD) {}

std::unique_ptr<codec::StreamDecoder> CZstdStream::MakeDecoder() const { return codec::MakeZstdDecoder(); }

size_t CZstdStream::SignatureLength() const { return sizeof kZstdMagic; }

bool CZstdStream::FollowingStreamStarts(const unsigned char* head) const { return StartsZstdFrame(head); }

}  // namespace kestrel::tar
