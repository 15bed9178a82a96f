// Guessing an archive's family from its first bytes, as a scanner would
// before choosing which family to call.
#pragma once

#include <string>

namespace kestrel::tools {

// "arj", "cab", "rar", "tar", "zip", or "" when no signature matches.
std::string SniffFamily(const std::string& path);

}  // namespace kestrel::tools
