// Which file a path names, so that two different spellings of one file (a
// link, a second name) can be told apart from two files.
#pragma once

#include <cstdint>

namespace kestrel::platform {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const { return device == other.device && file == other.file; }
};

// False when the path names nothing that can be examined.
bool GetFileIdentity(const char* path, FileIdentity* identity);

}  // namespace kestrel::platform
