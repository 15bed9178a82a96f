// The promises every walk is held to, beyond not crashing. A broken promise
// is printed and ends the process with abort(), so that libFuzzer keeps the
// input.
#pragma once

#include <cstddef>

#include "fuzz/families.h"

namespace kestrel::fuzz {

// The code is one that the family's table can give.
void CheckCode(const Family& family, int code, size_t call);

// The file a get call named, if it made one, is a regular file of at most
// the family's size limit. Deletes it afterwards, as a host does.
void CheckTempFile(const Family& family, const char* temp_name, size_t call);

// After the close: whatever the walk left in the temporary folder under
// names it did not report is held to the same rules, and deleted.
void CheckTempFolder(const Family& family);

// Nothing appeared beside the archive, nor beside the two folders.
void CheckNothingNewBesideArchive(const Family& family);

// How many get calls a walk over input_bytes may take before it counts as
// one that never ends.
size_t CallBound(const Family& family, size_t input_bytes);

[[noreturn]] void ReportEndlessWalk(const Family& family, size_t calls, size_t input_bytes);

}  // namespace kestrel::fuzz
