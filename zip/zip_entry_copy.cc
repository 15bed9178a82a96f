#include "zip/zip_entry_copy.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/create_new_file.h"
#include "platform/file_stream.h"
#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

// Reads the entry to its end into file; returns the status and the count.
int CopyData(EntryData& data, std::FILE* file, CopyBuffer& buffer, uint64_t* produced) {
  for (;;) {
    const int count = data.Read(buffer.data(), static_cast<unsigned>(buffer.size()));
    if (count == 0) return ZIP_STATUS_OK;
    if (count < 0) return count;
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(count), file) != static_cast<size_t>(count)) {
      return ZIP_STATUS_IO_ERROR;
    }
    *produced += static_cast<uint64_t>(count);
  }
}

// Small entries still copy in runs of this much.
constexpr size_t kLeastCopyBufferSize = 4096;

}  // namespace

bool CopyBuffer::Reserve(uint64_t entry_size) {
  const size_t wanted = static_cast<size_t>(
      std::clamp<uint64_t>(entry_size, kLeastCopyBufferSize, kCopyBufferSize));
  if (wanted <= size_) return true;
  data_.reset(new (std::nothrow) char[wanted]);
  size_ = data_ ? wanted : 0;
  return size_ != 0;
}

int WriteEntry(EntryData& data, const char* path, uint64_t recorded_size, CopyBuffer& buffer) {
  // The temporary directory may be shared: a name that is already taken is
  // never written through, whatever stands there.
  std::FILE* file = platform::CreateNewFile(path);
  if (file == nullptr) {
    data.Close();
    return ZIP_STATUS_CREATE_FAILED;
  }
  // The copy buffer is the file's buffer: a stream's own would cost an
  // allocation and a question to the system per file, and a copy.
  std::setvbuf(file, nullptr, _IONBF, 0);
  uint64_t produced = 0;
  int status = CopyData(data, file, buffer, &produced);
  const bool closed = platform::CloseFile(file);
  const int close_status = data.Close();
  if (status == ZIP_STATUS_OK && !closed) status = ZIP_STATUS_IO_ERROR;
  if (status == ZIP_STATUS_OK) status = close_status;
  // The reader checks the CRC only once all recorded bytes came out; a
  // stream that ends early is damaged data all the same.
  if (status == ZIP_STATUS_OK && produced != recorded_size) status = ZIP_STATUS_CRC_ERROR;
  if (status != ZIP_STATUS_OK) platform::RemoveFile(path);
  return status;
}

}  // namespace kestrel::zip
