// Each family's four exports, for the programs that walk archives through
// the library as a host does: the host tool, the tests and the fuzzers.
// Header only: a program gets the exports of whichever form of the library
// it links (the shared library or the static one).
#pragma once

#include <cstring>

#include "include/kestrel.h"

namespace kestrel {

struct FamilyCalls {
  const char* name;    // short: "arj", "cab", "rar", "tar", "zip"
  const char* prefix;  // of the exports' names: "ARJ", "CABMSCF", "RAR", "TAR", "ZIP"
  KESTREL_HANDLE(KESTREL_CALL* open)(const char* archive_path, const char* temp_dir, unsigned size_limit);
  int(KESTREL_CALL* first)(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
  int(KESTREL_CALL* next)(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
  bool(KESTREL_CALL* close)(KESTREL_HANDLE handle);
};

inline constexpr FamilyCalls kArjCalls = {"arj", "ARJ", ARJ_OpenArchive, ARJ_GetFirstFile, ARJ_GetNextFile,
                                          ARJ_CloseArchive};
inline constexpr FamilyCalls kCabCalls = {"cab", "CABMSCF", CABMSCF_OpenArchive, CABMSCF_GetFirstFile,
                                          CABMSCF_GetNextFile, CABMSCF_CloseArchive};
inline constexpr FamilyCalls kRarCalls = {"rar", "RAR", RAR_OpenArchive, RAR_GetFirstFile, RAR_GetNextFile,
                                          RAR_CloseArchive};
inline constexpr FamilyCalls kTarCalls = {"tar", "TAR", TAR_OpenArchive, TAR_GetFirstFile, TAR_GetNextFile,
                                          TAR_CloseArchive};
inline constexpr FamilyCalls kZipCalls = {"zip", "ZIP", ZIP_OpenArchive, ZIP_GetFirstFile, ZIP_GetNextFile,
                                          ZIP_CloseArchive};

inline constexpr const FamilyCalls* kEveryFamily[] = {&kArjCalls, &kCabCalls, &kRarCalls, &kTarCalls, &kZipCalls};

// The family of that short name, or nullptr.
inline const FamilyCalls* FindFamilyCalls(const char* name) {
  for (const FamilyCalls* family : kEveryFamily) {
    if (std::strcmp(name, family->name) == 0) return family;
  }
  return nullptr;
}

}  // namespace kestrel
