/*
 * Reads a bzip2 file through the bzlib stdio interface and decodes back-to-back bzip2 streams as
 * one. Read pulls from the decoder until the request is filled. At each stream end,
 * StartNextStream gives the decoder's leftover input to a new decoder if a signature follows.
 * state_ records whether reading goes on, has ended, has failed or has been closed, and Write
 * always refuses.
 */
#include "tar/bzip2_stream.h"

#include <cstring>

#include "tar/kind.h"

namespace kestrel::tar {
namespace {
constexpr int kQuiet = 0;
constexpr int kNotSmall = 0;
constexpr char kStreamMagic[] = "BZh";
constexpr int kStreamMagicLength = 3;
}  // namespace

bool CBzip2Stream::Open(const char* path, const char* mode) {
  Close();
  path_ = path;
  // A mode without 'r' fails before the file is opened.
  if (std::strchr(mode, 'r') == nullptr) return false;
  if (!file_.OpenForReading(path)) return false;
  int error = BZ_OK;
  // No preloaded bytes are passed for the first stream.
  decoder_ = BZ2_bzReadOpen(&error, file_.get(), kQuiet, kNotSmall, nullptr, 0);
  if (error != BZ_OK) {
    Close();
    return false;
  }
  state_ = State::kReading;
  return true;
}

void CBzip2Stream::CloseDecoder() {
  if (decoder_ == nullptr) return;
  int error = BZ_OK;
  BZ2_bzReadClose(&error, decoder_);
  // Nulling the handle keeps Close from closing a decoder that StartNextStream already closed.
  decoder_ = nullptr;
}

void CBzip2Stream::StartNextStream() {
  int error = BZ_OK;
  void* unused = nullptr;
  int unused_count = 0;
  BZ2_bzReadGetUnused(&error, decoder_, &unused, &unused_count);
  if (error != BZ_OK) {
    state_ = State::kFailed;
    return;
  }
  // The bytes the decoder read beyond its stream belong to the next one;
  // they live in the decoder, which is closed below.
  char carried[BZ_MAX_UNUSED + kStreamMagicLength];
  std::memcpy(carried, unused, static_cast<size_t>(unused_count));
  CloseDecoder();

  // Whatever follows the last stream without a bzip2 signature is ignored,
  // as bzip2 -d does with trailing garbage.
  char head[kStreamMagicLength];
  int have = 0;
  // Signature bytes come from the carried input first, then from the file. Each byte taken from
  // the file is appended to carried, so the next decoder still sees it: with 1 byte carried, two
  // are read and unused_count becomes 3.
  for (; have < kStreamMagicLength && have < unused_count; ++have) head[have] = carried[have];
  while (have < kStreamMagicLength) {
    const int c = std::fgetc(file_.get());
    if (c == EOF) break;
    head[have] = static_cast<char>(c);
    carried[unused_count++] = static_cast<char>(c);
    ++have;
  }
  if (have < kStreamMagicLength || std::memcmp(head, kStreamMagic, kStreamMagicLength) != 0) {
    state_ = State::kEnded;
    return;
  }
  decoder_ = BZ2_bzReadOpen(&error, file_.get(), kQuiet, kNotSmall, carried, unused_count);
  state_ = error == BZ_OK ? State::kReading : State::kFailed;
}

int CBzip2Stream::Read(void* buffer, int length) {
  if (length < 0) return -1;
  int total = 0;
  char* out = static_cast<char*>(buffer);
  while (total < length && state_ == State::kReading) {
    int error = BZ_OK;
    const int got = BZ2_bzRead(&error, decoder_, out + total, length - total);
    if (error != BZ_OK && error != BZ_STREAM_END) {
      state_ = State::kFailed;
      break;
    }
    total += got;
    if (error == BZ_STREAM_END) StartNextStream();
  }
  // Bytes already decoded are returned even after a failure. -1 comes only when nothing was
  // decoded, and a clean end gives 0.
  if (total == 0 && (state_ == State::kFailed || state_ == State::kClosed)) return -1;
  return total;
}

int CBzip2Stream::Write(const void*, int) { return -1; }

void CBzip2Stream::Close() {
  CloseDecoder();
  file_.Close();
  state_ = State::kClosed;
}

int CBzip2Stream::Kind() const { return KIND_BZIP2; }

}  // namespace kestrel::tar
