#include "platform/file_stream.h"

namespace kestrel::platform {

void FileCloser::operator()(std::FILE* file) const { std::fclose(file); }

std::FILE* OpenFileForReading(const char* path) { return std::fopen(path, "rb"); }

bool CloseFile(std::FILE* file) { return std::fclose(file) == 0; }

bool RemoveFile(const char* path) { return std::remove(path) == 0; }

}  // namespace kestrel::platform
