#include "tar/bzip2_stream.h"

#include <cstring>

#include "tar/kind.h"

namespace kestrel::tar {
namespace {
constexpr char kStreamMagic[] = "BZh";
constexpr size_t kStreamMagicLength = 3;
}  // namespace

CBzip2Stream::CBzip2Stream() : CDecoderStream(".bz2", KIND_BZIP2) {}

std::unique_ptr<codec::StreamDecoder> CBzip2Stream::MakeDecoder() const { return codec::MakeBzip2Decoder(); }

size_t CBzip2Stream::SignatureLength() const { return kStreamMagicLength; }

bool CBzip2Stream::FollowingStreamStarts(const unsigned char* head) const {
  return std::memcmp(head, kStreamMagic, kStreamMagicLength) == 0;
}

}  // namespace kestrel::tar
