/*
 * Keeps each family's name state in a table indexed by the Family value, so the table's order must
 * match the enum's: arj, cabmscf, rar, tar, zip.
 */
#include "api/temp_name.h"

#include <cstdio>

namespace kestrel {
namespace {

struct TempNameState {
  const char* prefix;
  uint32_t counter;
  char buffer[100];
};

TempNameState g_states[] = {
    {"arj", 0, {}}, {"cabmscf", 0, {}}, {"rar", 0, {}}, {"tar", 0, {}}, {"zip", 0, {}},
};

TempNameState& StateOf(Family family) { return g_states[static_cast<int>(family)]; }

}  // namespace

const char* NextTempName(Family family) {
  TempNameState& state = StateOf(family);
  // With the zip family at counter 7 this writes "zip7.tmp"; the longest possible name,
  // "cabmscf4294967295.tmp", fits in 100 bytes.
  std::snprintf(state.buffer, sizeof state.buffer, "%s%u.tmp", state.prefix,
                static_cast<unsigned>(state.counter));
  ++state.counter;  // unsigned: wraps to 0 after 4294967295
  return state.buffer;
}

void SetTempNameCounterForTesting(Family family, uint32_t value) { StateOf(family).counter = value; }

}  // namespace kestrel
