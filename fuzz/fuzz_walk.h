// Shared body of the family fuzzers: the input becomes an archive that is
// walked through the family's exports as a scanner would, and the walk is
// held to the library's promises (walk_checks.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/families.h"
#include "fuzz/work_dir.h"

namespace kestrel::fuzz {

// Writes data as ArchiveDir()/archive_name beside whatever following
// volumes the fuzzer wrote there, walks it to the end with the family's
// size limit, checking every call, and clears both folders.
void WalkInput(const Family& family, const std::string& archive_name, const uint8_t* data, size_t size);

}  // namespace kestrel::fuzz
