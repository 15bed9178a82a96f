#include "cab/cab_file_system.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/create_new_file.h"
#include "platform/file_stream.h"

namespace kestrel::cab {
namespace {

// The library reads and writes in small pieces (a few KiB at a time): the
// streams get large buffers of their own, a read buffer no larger than
// the cabinet (small ones are many).
constexpr uint64_t kLeastBufferSize = 4096;
constexpr uint64_t kReadBufferSize = 256 * 1024;
constexpr int64_t kReadRatherThanSeek = 16 * 1024;

struct CabFile : mspack_file {
  std::FILE* stream = nullptr;     // null for a file read whole
  std::shared_ptr<const WholeFile> whole;
  int64_t start = 0;               // where the file as the library sees it begins
  bool reading = false;
  int64_t position = 0;            // the stream's, kept here: asking the stream costs a system call
  std::unique_ptr<char[]> buffer;  // the stream's own; released after it is closed
  CabFileSystem* lender = nullptr; // or the layer's write buffer, returned on close
  std::string name;                // for messages about this file
};

size_t BufferSizeFor(const CabFileSystem& system, std::FILE* stream, int mode) {
  if (mode != MSPACK_SYS_OPEN_READ) return system.write_buffer_size;
  const auto size = static_cast<uint64_t>(std::max<int64_t>(platform::RegularFileSize(stream), 0));
  return static_cast<size_t>(std::clamp(size, kLeastBufferSize, kReadBufferSize));
}

// The library has been seen to read through a null handle once a set ran
// out of cabinets; that is a failed read.
CabFile* Of(mspack_file* file) { return static_cast<CabFile*>(file); }

// Where a file opened for reading begins for the library.
int64_t StartOf(const CabFileSystem& system, const char* filename) {
  const bool embedded = system.embedded_path != nullptr && std::strcmp(filename, system.embedded_path) == 0;
  return embedded ? system.embedded_offset : 0;
}

void Close(mspack_file* file);

// The layer's write buffer for a new output file, or null (reading, or the
// buffer is out with another file, or memory is short).
char* BorrowWriteBuffer(CabFileSystem& system, int mode, CabFile* file) {
  if (mode != MSPACK_SYS_OPEN_WRITE || system.write_buffer_lent) return nullptr;
  if (!system.write_buffer) system.write_buffer.reset(new (std::nothrow) char[system.write_buffer_size]);
  if (!system.write_buffer) return nullptr;
  system.write_buffer_lent = true;
  file->lender = &system;
  return system.write_buffer.get();
}

// All of a small file just opened, or null: too large, not a regular file,
// or memory is short. Nothing has been read from the stream then.
std::shared_ptr<WholeFile> ReadWhole(std::FILE* stream, const char* filename) {
  const int64_t size = platform::RegularFileSize(stream);
  if (size < 0 || static_cast<uint64_t>(size) > kReadBufferSize) return nullptr;
  try {
    auto whole = std::make_shared<WholeFile>();
    whole->path = filename;
    whole->bytes.resize(static_cast<size_t>(size));
    // One read straight into the bytes, and no stream buffer to set up.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    // A file that shrank since is what is left of it; a failed read leaves
    // the bytes before the failure, as a stream would deliver them.
    whole->bytes.resize(std::fread(whole->bytes.data(), 1, whole->bytes.size(), stream));
    return whole;
  } catch (...) {
    return nullptr;
  }
}

// The kept file when it has this name, else a new stream (read whole when
// small).
bool OpenForReading(CabFileSystem& system, const char* filename, CabFile* file) {
  if (system.whole_file && system.whole_file->path == filename) {
    file->whole = system.whole_file;
    return true;
  }
  std::FILE* stream = platform::OpenFileForReading(filename);
  if (stream == nullptr) return false;
  file->whole = ReadWhole(stream, filename);
  if (file->whole) {
    platform::CloseFile(stream);
    system.whole_file = file->whole;
    return true;
  }
  file->stream = stream;
  return true;
}

mspack_file* Open(mspack_system* self, const char* filename, int mode) {
  // The cabinet decompressor reads cabinets and writes new files only.
  if (mode != MSPACK_SYS_OPEN_READ && mode != MSPACK_SYS_OPEN_WRITE) return nullptr;
  auto& system = *static_cast<CabFileSystem*>(self);
  auto* file = new (std::nothrow) CabFile;
  if (file == nullptr) return nullptr;
  file->reading = mode == MSPACK_SYS_OPEN_READ;
  if (file->reading ? !OpenForReading(system, filename, file)
                    : (file->stream = platform::CreateNewFile(filename)) == nullptr) {
    delete file;
    return nullptr;
  }
  if (file->stream != nullptr) {
    const size_t buffer_size = BufferSizeFor(system, file->stream, mode);
    char* buffer = BorrowWriteBuffer(system, mode, file);
    if (buffer == nullptr) {
      file->buffer.reset(new (std::nothrow) char[buffer_size]);
      buffer = file->buffer.get();
    }
    if (buffer != nullptr) std::setvbuf(file->stream, buffer, _IOFBF, buffer_size);
  }
  try {
    file->name = filename;
  } catch (...) {
    // Without its name the file still works; only its messages lose it.
  }
  if (file->reading) file->start = StartOf(system, filename);
  if (file->start != 0 && file->stream != nullptr && !platform::SeekFile(file->stream, file->start, SEEK_SET)) {
    Close(file);
    return nullptr;
  }
  file->position = file->start;
  return file;
}

void Close(mspack_file* file) {
  if (file == nullptr) return;
  auto* cab_file = static_cast<CabFile*>(file);
  if (cab_file->stream != nullptr) platform::CloseFile(cab_file->stream);
  if (cab_file->lender != nullptr) cab_file->lender->write_buffer_lent = false;
  delete cab_file;
}

// Up to bytes bytes of a file read whole, from where it stands.
size_t ReadKept(CabFile& file, void* buffer, size_t bytes) {
  const std::vector<unsigned char>& kept = file.whole->bytes;
  const auto at = static_cast<uint64_t>(file.position);
  const size_t count = at < kept.size() ? std::min(bytes, kept.size() - static_cast<size_t>(at)) : 0;
  if (count > 0) std::memcpy(buffer, kept.data() + at, count);
  return count;
}

int Read(mspack_file* file, void* buffer, int bytes) {
  CabFile* cab_file = Of(file);
  if (cab_file == nullptr || bytes < 0) return -1;
  if (cab_file->whole) {
    const size_t count = ReadKept(*cab_file, buffer, static_cast<size_t>(bytes));
    cab_file->position += static_cast<int64_t>(count);
    return static_cast<int>(count);
  }
  std::FILE* stream = cab_file->stream;
  const size_t count = std::fread(buffer, 1, static_cast<size_t>(bytes), stream);
  cab_file->position += static_cast<int64_t>(count);
  // A short read counts as the end of the file: only a failed one is an error.
  if (count < static_cast<size_t>(bytes) && std::ferror(stream)) return -1;
  return static_cast<int>(count);
}

int Write(mspack_file* file, void* buffer, int bytes) {
  CabFile* cab_file = Of(file);
  if (cab_file == nullptr || cab_file->reading || cab_file->stream == nullptr || bytes < 0) return -1;
  const size_t count = std::fwrite(buffer, 1, static_cast<size_t>(bytes), cab_file->stream);
  cab_file->position += static_cast<int64_t>(count);
  return static_cast<int>(count);
}

// The library seeks before most reads, often to where the stream already
// is: a seek drops the stream's buffer and reads it again, so staying put
// and a short move forward are served from the buffer.
bool MoveTo(CabFile& file, int64_t target) {
  std::FILE* stream = file.stream;
  const int64_t ahead = target - file.position;
  // A file read whole goes anywhere, past its end too, as a stream does.
  if (ahead == 0 || file.whole) {
    file.position = target;
    return true;
  }
  // Past the end, where a seek may go, the read falls short: then seek.
  const bool moved = ahead > 0 && ahead <= kReadRatherThanSeek && file.reading &&
                     platform::DiscardBytes(stream, ahead) == ahead;
  if (!moved && !platform::SeekFile(stream, target, SEEK_SET)) {
    file.position = platform::TellFile(stream);
    return false;
  }
  file.position = target;
  return true;
}

// Positions count from the file's start as the library sees it; nothing
// before that start can be reached.
int Seek(mspack_file* file, off_t offset, int mode) {
  if (Of(file) == nullptr) return -1;
  CabFile& cab_file = *Of(file);
  std::FILE* stream = cab_file.stream;
  const int64_t start = cab_file.start;
  int64_t base = start;
  switch (mode) {
    case MSPACK_SYS_SEEK_START: break;
    case MSPACK_SYS_SEEK_CUR: base = cab_file.position; break;
    case MSPACK_SYS_SEEK_END:
      if (cab_file.whole) {
        base = static_cast<int64_t>(cab_file.whole->bytes.size());
        break;
      }
      base = platform::SeekFile(stream, 0, SEEK_END) ? platform::TellFile(stream) : -1;
      cab_file.position = base;  // the stream is there now
      break;
    default: return -1;
  }
  if (base < 0) return -1;
  const int64_t target = base + static_cast<int64_t>(offset);
  if (target < start) return -1;
  return MoveTo(cab_file, target) ? 0 : -1;
}

off_t Tell(mspack_file* file) {
  if (Of(file) == nullptr) return -1;
  const CabFile& cab_file = *Of(file);
  return cab_file.position >= 0 ? static_cast<off_t>(cab_file.position - cab_file.start) : -1;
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

size_t WriteBufferSizeFor(uint64_t largest_file) {
  return static_cast<size_t>(std::clamp<uint64_t>(largest_file, kLeastBufferSize, kMaxWriteBufferSize));
}

bool MakeCabFileSystem(CabFileSystem* system) {
  int selftest = MSPACK_ERR_OK;
  MSPACK_SYS_SELFTEST(selftest);
  if (selftest != MSPACK_ERR_OK) return false;
  *system = CabFileSystem{};
  static_cast<mspack_system&>(*system) =
      mspack_system{Open, Close, Read, Write, Seek, Tell, Message, Allocate, Free, Copy, nullptr};
  return true;
}

}  // namespace kestrel::cab
