#include "tools/family_calls.h"

namespace kestrel::tools {
namespace {

const FamilyCalls kFamilies[] = {
    {"arj", ARJ_OpenArchive, ARJ_GetFirstFile, ARJ_GetNextFile, ARJ_CloseArchive},
    {"cab", CABMSCF_OpenArchive, CABMSCF_GetFirstFile, CABMSCF_GetNextFile, CABMSCF_CloseArchive},
    {"rar", RAR_OpenArchive, RAR_GetFirstFile, RAR_GetNextFile, RAR_CloseArchive},
    {"tar", TAR_OpenArchive, TAR_GetFirstFile, TAR_GetNextFile, TAR_CloseArchive},
    {"zip", ZIP_OpenArchive, ZIP_GetFirstFile, ZIP_GetNextFile, ZIP_CloseArchive},
};

}  // namespace

const FamilyCalls* FindFamily(const std::string& name) {
  for (const FamilyCalls& family : kFamilies) {
    if (name == family.name) return &family;
  }
  return nullptr;
}

bool IsBuilt(const std::string& name) {
  const std::string built = "," KESTREL_BUILT_FAMILIES ",";
  return built.find("," + name + ",") != std::string::npos;
}

}  // namespace kestrel::tools
