// The walk over the cabinets that follow the first one of a set, for a file
// that runs on into them.
#pragma once

#include "cab/cab_handle.h"
#include "cab/continuation_facts.h"

namespace kestrel::cab {

enum class SetWalkEnd {
  kResolved,      // the spanning file's folder ends in the appended cabinets
  kStoppedShort,  // a following cabinet is missing, unusable or does not fit
  kNoMemory,      // no memory for a path node: the open fails
};

// Opens the cabinets named as next in the handle's directory and appends
// them to the first cabinet for as long as the folder holding the spanning
// file runs on. Each appended cabinet's own records are read and must agree
// with the library's; a cabinet already in the set ends the walk, so a set
// whose names lead back into itself cannot loop.
SetWalkEnd AppendFollowingCabinets(CabHandle& cab);

}  // namespace kestrel::cab
