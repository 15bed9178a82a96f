// The promises every walk is held to, beyond not crashing. A broken promise
// is printed and ends the process with abort(), so that libFuzzer keeps the
// input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fuzz/families.h"

namespace kestrel::fuzz {

// The code is one that the family's table can give.
void CheckCode(const Family& family, int code, size_t call);

// Every file in the temporary folder is a regular file of at most the
// family's size limit. Deletes them afterwards, as a host does. Call 0
// stands for the close.
void CheckAndRemoveTempFiles(const Family& family, size_t call);

// How many get calls a walk over input_bytes may take before it counts as
// one that never ends.
size_t CallBound(const Family& family, size_t input_bytes);

[[noreturn]] void ReportEndlessWalk(const Family& family, size_t calls, size_t input_bytes);

// The archive's folder, and the work directory around both folders, hold
// what they held before the walk.
struct FoldersBefore {
  std::vector<std::string> archive_dir;
  std::vector<std::string> work_dir;
};
FoldersBefore NoteFolders();
void CheckFoldersUnchanged(const Family& family, const FoldersBefore& before);

}  // namespace kestrel::fuzz
