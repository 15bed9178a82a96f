// The four calls of each family, by the family's short name.
#pragma once

#include <string>

#include "include/kestrel.h"

namespace kestrel::tools {

struct FamilyCalls {
  const char* name;  // "arj", "cab", "rar", "tar", "zip"
  KESTREL_HANDLE (*open)(const char*, const char*, unsigned);
  int (*first)(KESTREL_HANDLE, char*, char*);
  int (*next)(KESTREL_HANDLE, char*, char*);
  bool (*close)(KESTREL_HANDLE);
};

// The family of that name, or nullptr.
const FamilyCalls* FindFamily(const std::string& name);

// Whether the family is built into this library yet.
bool IsBuilt(const std::string& name);

}  // namespace kestrel::tools
