// Temporary-file names "<prefix><N>.tmp": one process-wide counter and one
// 100-byte name buffer per family, wrapping from 4294967295 to 0.
#pragma once

#include <cstdint>

#include "api/family.h"

namespace kestrel {

// Builds the family's next name in its buffer, advances its counter and
// returns the buffer. The name stays valid until the family's next call.
const char* NextTempName(Family family);

// Lets tests reach the wrap-around without four billion calls.
void SetTempNameCounterForTesting(Family family, uint32_t value);

}  // namespace kestrel
