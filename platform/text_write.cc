/*
 * Writes the bytes with every line feed expanded to carriage return plus line feed, one input
 * piece of 4096 bytes at a time.
 */
#include "platform/text_write.h"

namespace kestrel::platform {
namespace {

constexpr size_t kChunk = 4096;
constexpr uint8_t kLineFeed = '\n';
constexpr uint8_t kCarriageReturn = '\r';

}  // namespace

size_t WriteTextMode(std::FILE* file, const uint8_t* bytes, size_t count) {
  // The buffer is twice the piece size because a piece made only of line feeds doubles in length.
  uint8_t expanded[2 * kChunk];
  size_t done = 0;
  while (done < count) {
    const size_t take = count - done < kChunk ? count - done : kChunk;
    size_t out = 0;
    for (size_t i = 0; i < take; ++i) {
      if (bytes[done + i] == kLineFeed) expanded[out++] = kCarriageReturn;
      expanded[out++] = bytes[done + i];
    }
    // On a short write the failed piece is not counted, even if part of it reached the file.
    if (std::fwrite(expanded, 1, out, file) != out) return done;
    done += take;
  }
  return done;
}

}  // namespace kestrel::platform
