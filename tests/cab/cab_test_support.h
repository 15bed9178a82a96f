// Helpers shared by the cabinet tests: what cabextract extracts, and
// copies of fixture cabinets arranged in scratch directories.
#pragma once

#include <map>
#include <string>

namespace kestrel::test {

// Every file cabextract extracts from the archive (following its set),
// keyed by the path it writes, with "\" in stored names turned into "/".
std::map<std::string, std::string> CabextractFiles(const std::string& archive);

// The stored name as cabextract writes it.
std::string CabextractName(const std::string& entry);

// Copies a made fixture to path.
void CopyFixture(const std::string& name, const std::string& path);

const unsigned kNoLimit = 0xFFFFFFFFu;

}  // namespace kestrel::test
