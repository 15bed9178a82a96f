// Walks arbitrary bytes as an ARJ archive. The same bytes also stand as the
// set's next two volumes, so that split entries reach the volume walk.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_walk.h"

namespace {

void WriteVolume(const char* name, const uint8_t* data, size_t size) {
  const std::string path = std::string(kestrel::fuzz::WorkDir()) + "/" + name;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
}

// A few tiny blocks can ask for megabytes of output; a smaller limit keeps
// each run short while still passing both decoders' windows many times.
constexpr unsigned kSizeLimit = 96u << 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kestrel::fuzz::FamilyCalls kArj = {ARJ_OpenArchive, ARJ_GetFirstFile, ARJ_GetNextFile,
                                                  ARJ_CloseArchive};
  WriteVolume("input.a01", data, size);
  WriteVolume("input.a02", data, size);
  kestrel::fuzz::WalkInput(kArj, "input.arj", data, size, kSizeLimit);
  return 0;
}
