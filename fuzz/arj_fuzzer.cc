// Walks arbitrary bytes as an ARJ archive. The same bytes also stand as the
// set's next two volumes, so that split entries reach the volume walk.
#include "fuzz/fuzz_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrel::fuzz::WriteBesideArchive("input.a01", data, size);
  kestrel::fuzz::WriteBesideArchive("input.a02", data, size);
  kestrel::fuzz::WalkInput(kestrel::fuzz::kArj, "input.arj", data, size);
  return 0;
}
