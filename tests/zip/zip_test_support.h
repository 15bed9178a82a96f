// Helpers shared by the ZIP tests.
#pragma once

#include <string>

namespace kestrel::test {

// The entry's content as `unzip -p` extracts it from the archive.
std::string UnzipEntry(const std::string& archive, const std::string& entry);

}  // namespace kestrel::test
