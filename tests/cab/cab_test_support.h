// Helpers shared by the cabinet tests: names as cabextract writes them, and
// copies of fixture cabinets arranged in scratch directories.
#pragma once

#include <string>

namespace kestrel::test {

// The stored name as cabextract writes it, the key of its file among the
// references (ReferenceFiles): "\" in stored names turned into "/".
std::string CabextractName(const std::string& entry);

// Copies a made fixture to path.
void CopyFixture(const std::string& name, const std::string& path);

const unsigned kNoLimit = 0xFFFFFFFFu;

}  // namespace kestrel::test
