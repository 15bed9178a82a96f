// Walks arbitrary bytes as a ZIP archive.
#include "fuzz/fuzz_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrel::fuzz::WalkInput(kestrel::fuzz::kZip, "input.zip", data, size);
  return 0;
}
