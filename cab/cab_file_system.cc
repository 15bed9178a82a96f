#include "cab/cab_file_system.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/create_new_file.h"
#include "platform/file_stream.h"

namespace kestrel::cab {
namespace {

struct CabFile : mspack_file {
  std::FILE* stream = nullptr;
  std::string name;  // for messages about this file
};

// The stream behind a handle. The library has been seen to read through a
// null handle once a set ran out of cabinets; that is a failed read.
std::FILE* StreamOf(mspack_file* file) {
  return file != nullptr ? static_cast<CabFile*>(file)->stream : nullptr;
}

mspack_file* Open(mspack_system*, const char* filename, int mode) {
  std::FILE* stream = nullptr;
  switch (mode) {
    case MSPACK_SYS_OPEN_READ: stream = platform::OpenFileForReading(filename); break;
    case MSPACK_SYS_OPEN_WRITE: stream = platform::CreateNewFile(filename); break;
    // The cabinet decompressor reads cabinets and writes new files only.
    default: return nullptr;
  }
  if (stream == nullptr) return nullptr;
  auto* file = new (std::nothrow) CabFile;
  if (file == nullptr) {
    platform::CloseFile(stream);
    return nullptr;
  }
  file->stream = stream;
  try {
    file->name = filename;
  } catch (...) {
    // Without its name the file still works; only its messages lose it.
  }
  return file;
}

void Close(mspack_file* file) {
  if (file == nullptr) return;
  platform::CloseFile(StreamOf(file));
  delete static_cast<CabFile*>(file);
}

int Read(mspack_file* file, void* buffer, int bytes) {
  std::FILE* stream = StreamOf(file);
  if (stream == nullptr || bytes < 0) return -1;
  const size_t count = std::fread(buffer, 1, static_cast<size_t>(bytes), stream);
  // A short read counts as the end of the file: only a failed one is an error.
  if (count < static_cast<size_t>(bytes) && std::ferror(stream)) return -1;
  return static_cast<int>(count);
}

int Write(mspack_file* file, void* buffer, int bytes) {
  std::FILE* stream = StreamOf(file);
  if (stream == nullptr || bytes < 0) return -1;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(bytes), stream));
}

int Seek(mspack_file* file, off_t offset, int mode) {
  std::FILE* stream = StreamOf(file);
  if (stream == nullptr) return -1;
  int origin = SEEK_SET;
  switch (mode) {
    case MSPACK_SYS_SEEK_START: origin = SEEK_SET; break;
    case MSPACK_SYS_SEEK_CUR: origin = SEEK_CUR; break;
    case MSPACK_SYS_SEEK_END: origin = SEEK_END; break;
    default: return -1;
  }
  return platform::SeekFile(stream, static_cast<int64_t>(offset), origin) ? 0 : -1;
}

off_t Tell(mspack_file* file) {
  std::FILE* stream = StreamOf(file);
  return stream != nullptr ? static_cast<off_t>(platform::TellFile(stream)) : -1;
}

// As the default layer writes them: the file's name first when the message
// concerns a file, one message per line.
void Message(mspack_file* file, const char* format, ...) {
  if (file != nullptr) std::fprintf(stderr, "%s: ", static_cast<CabFile*>(file)->name.c_str());
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

void* Allocate(mspack_system*, size_t bytes) { return std::malloc(bytes); }

void Free(void* memory) { std::free(memory); }

// The library passes the source first.
void Copy(void* source, void* destination, size_t bytes) { std::memcpy(destination, source, bytes); }

}  // namespace

bool MakeCabFileSystem(mspack_system* system) {
  int selftest = MSPACK_ERR_OK;
  MSPACK_SYS_SELFTEST(selftest);
  if (selftest != MSPACK_ERR_OK) return false;
  *system = mspack_system{Open, Close, Read, Write, Seek, Tell, Message, Allocate, Free, Copy, nullptr};
  return true;
}

}  // namespace kestrel::cab
