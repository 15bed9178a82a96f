// A buffered file that closes itself.
#pragma once

#include <cstdio>
#include <memory>

namespace kestrel::tar {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

inline FileHandle OpenFile(const char* path, const char* mode) { return FileHandle(std::fopen(path, mode)); }

}  // namespace kestrel::tar
