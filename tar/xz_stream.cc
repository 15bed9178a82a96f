/*
 * Plugs the xz decoder into the shared decoder stream; a later stream is recognized by the full
 * six-byte signature, and zero padding between streams is skipped.
 */
#include "tar/xz_stream.h"

#include <cstring>

#include "tar/kind.h"

namespace kestrel::tar {

CXzStream::CXzStream() : CDecoderStream(".xz", KIND_XZ) {}

std::unique_ptr<codec::StreamDecoder> CXzStream::MakeDecoder() const { return codec::MakeXzDecoder(); }

size_t CXzStream::SignatureLength() const { return sizeof kXzMagic; }

bool CXzStream::FollowingStreamStarts(const unsigned char* head) const {
  return std::memcmp(head, kXzMagic, sizeof kXzMagic) == 0;
}

}  // namespace kestrel::tar
