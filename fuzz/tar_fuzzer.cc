// Walks arbitrary bytes through the TAR family: detection of the
// compression and the container, then every entry. The file name varies
// with the input so that member names are derived from each suffix.
#include <cstring>

#include "fuzz/fuzz_walk.h"

namespace {

// A packed container holds many more entries a KiB than a plain one, whose
// smallest entry takes 26 bytes (a binary cpio header): deflate expands at
// most 1032-fold (an RPM package carries a gzip payload); an LZW code of 16
// bits yields at most 65536 bytes, some 2500 headers; a bzip2 block of some
// 40 bytes can stand for 900,000 bytes of run-length-coded headers, an
// all-blank ar header taking 7 of them.
unsigned EntriesPerKib(const uint8_t* data, size_t size) {
  const unsigned plain = kestrel::fuzz::kTar.entries_per_kib;
  if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) return plain * 1032;
  if (size >= 4 && std::memcmp(data, "\xED\xAB\xEE\xDB", 4) == 0) return plain * 1032;
  if (size >= 2 && data[0] == 0x1F && data[1] == 0x9D) return 2048 << 10;
  if (size >= 3 && std::memcmp(data, "BZh", 3) == 0) return 4096 << 10;
  return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"input.tar", "input.tar.gz", "input.bz2", "input.Z", "INPUT.GZ", "input"};
  kestrel::fuzz::Family tar = kestrel::fuzz::kTar;
  tar.entries_per_kib = EntriesPerKib(data, size);
  kestrel::fuzz::WalkInput(tar, kNames[size % (sizeof kNames / sizeof kNames[0])], data, size);
  return 0;
}
