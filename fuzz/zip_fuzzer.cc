// Walks arbitrary bytes as a ZIP archive.
#include "fuzz/fuzz_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kestrel::fuzz::FamilyCalls kZip = {ZIP_OpenArchive, ZIP_GetFirstFile, ZIP_GetNextFile,
                                                  ZIP_CloseArchive};
  kestrel::fuzz::WalkInput(kZip, "input.zip", data, size);
  return 0;
}
