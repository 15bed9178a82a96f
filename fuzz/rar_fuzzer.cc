// Walks arbitrary bytes as a RAR archive. When the input holds a second RAR
// marker, the bytes from there on become the set's second volume, so the
// walk can follow an entry across volumes.
#include <cstring>

#include "fuzz/fuzz_walk.h"

namespace {

const char kMarker[] = "Rar!\x1a\x07";
constexpr size_t kMarkerLength = sizeof kMarker - 1;

size_t SecondMarker(const uint8_t* data, size_t size) {
  if (size < 2 * kMarkerLength) return size;
  const void* found = memmem(data + kMarkerLength, size - kMarkerLength, kMarker, kMarkerLength);
  return found == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t first_volume = SecondMarker(data, size);
  if (first_volume < size) {
    kestrel::fuzz::WriteBesideArchive("input.part2.rar", data + first_volume, size - first_volume);
  }
  kestrel::fuzz::WalkInput(kestrel::fuzz::kRar, "input.part1.rar", data, first_volume);
  return 0;
}
