// Walks arbitrary bytes as a RAR archive. When the input holds a second RAR
// marker, the bytes from there on become the set's second volume, so the
// walk can follow an entry across volumes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// The library reserves the whole dictionary an entry claims, up to 4 GiB,
// and touches only what it decodes; a single reservation that large is no
// fault here, so the default limit of one allocation is raised above it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> arguments;
  static char malloc_limit[] = "-malloc_limit_mb=4608";
  arguments.assign(*argv, *argv + *argc);
  for (char* argument : arguments) {
    if (std::strncmp(argument, "-malloc_limit_mb=", 17) == 0) return 0;
  }
  arguments.insert(arguments.begin() + 1, malloc_limit);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kestrel::fuzz::FamilyCalls kRar = {RAR_OpenArchive, RAR_GetFirstFile, RAR_GetNextFile,
                                                  RAR_CloseArchive};
  const size_t first_volume = SecondMarker(data, size);
  if (first_volume < size) {
    const std::string path = std::string(kestrel::fuzz::WorkDir()) + "/input.part2.rar";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
      std::fwrite(data + first_volume, 1, size - first_volume, file);
      std::fclose(file);
    }
  }
  kestrel::fuzz::WalkInput(kRar, "input.part1.rar", data, first_volume);
  return 0;
}
