// Walks arbitrary bytes through the TAR family: detection of the
// compression and the container, then every entry. The file name varies
// with the input so that member names are derived from each suffix.
#include "fuzz/fuzz_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kestrel::fuzz::FamilyCalls kTar = {TAR_OpenArchive, TAR_GetFirstFile, TAR_GetNextFile,
                                                  TAR_CloseArchive};
  static const char* const kNames[] = {"input.tar", "input.tar.gz", "input.bz2", "input.Z", "INPUT.GZ", "input"};
  const char* name = kNames[size % (sizeof kNames / sizeof kNames[0])];
  kestrel::fuzz::WalkInput(kTar, name, data, size);
  return 0;
}
