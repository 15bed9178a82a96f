// What is already at an output path before it is written.
#pragma once

#include <cstdint>

namespace kestrel::platform {

enum class PathKind { kAbsent, kFile, kDirectory, kNotExaminable };

struct PathInfo {
  PathKind kind = PathKind::kAbsent;
  uint64_t size = 0;  // for kFile
};

PathInfo ExaminePath(const char* path);

}  // namespace kestrel::platform
