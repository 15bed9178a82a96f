/*
 * Tells whether a name appears in the comma-separated list of built families.
 */
#include "tools/family_calls.h"

namespace kestrel::tools {

bool IsBuilt(const std::string& name) {
  const std::string built = "," KESTREL_BUILT_FAMILIES ",";
  return built.find("," + name + ",") != std::string::npos;
}

}  // namespace kestrel::tools
