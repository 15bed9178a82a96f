// What the shared walk knows of each family: its four exports, the result
// codes its get calls can return, the size limit its fuzzer walks with and
// how many entries a KiB of input can hold at most.
#pragma once

#include <vector>

#include "api/family_calls.h"
#include "include/kestrel.h"

namespace kestrel::fuzz {

struct Family {
  const FamilyCalls& calls;
  // Every code the family's status-to-result table leads to.
  std::vector<int> codes;
  // Small, so that an entry that writes past it shows at once and a walk
  // stays quick; large enough to pass the decoders' windows.
  unsigned size_limit;
  // In the family's densest form; a walk that takes more calls than this
  // allows (and a few to spare) never ends.
  unsigned entries_per_kib;
};

extern const Family kArj;
extern const Family kCab;
extern const Family kRar;
extern const Family kTar;
extern const Family kZip;

}  // namespace kestrel::fuzz
