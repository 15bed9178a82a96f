// The families as the tool chooses them: by short name, among those built
// into the library.
#pragma once

#include <string>

#include "api/family_calls.h"

namespace kestrel::tools {

using kestrel::FamilyCalls;

// The family of that name, or nullptr.
inline const FamilyCalls* FindFamily(const std::string& name) { return FindFamilyCalls(name.c_str()); }

// Whether the family is built into this library yet.
bool IsBuilt(const std::string& name);

}  // namespace kestrel::tools
