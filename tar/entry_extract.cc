// Copying the current entry into a file, and skipping it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/make_directory.h"
#include "tar/archive_reader.h"
#include "tar/entry_data.h"
#include "tar/file_handle.h"

namespace kestrel::tar {
namespace {

constexpr int kCopyChunk = 4096;

bool WriteAll(std::FILE* file, const char* bytes, int count) {
  return count <= 0 || std::fwrite(bytes, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count);
}

// Exactly size bytes; false when the data ends early or fails.
bool CopyRecorded(CEntryDataReader& data, std::FILE* file, int64_t size) {
  char buffer[kCopyChunk];
  for (int64_t copied = 0; copied < size;) {
    const int chunk = static_cast<int>(std::min<int64_t>(size - copied, kCopyChunk));
    const int got = data.Read(buffer, chunk);
    if (!WriteAll(file, buffer, got)) return false;
    if (got != chunk) return false;
    copied += got;
  }
  return true;
}

// Up to the end of the stream. Streams come back short only at their end
// or at damage, and the compress stream decodes on behind damage: a short
// read must therefore be followed by the end.
bool CopyToStreamEnd(CEntryDataReader& data, std::FILE* file) {
  char buffer[kCopyChunk];
  bool came_short = false;
  for (;;) {
    const int got = data.Read(buffer, kCopyChunk);
    if (got == 0) return true;
    if (got < 0 || came_short) return false;
    if (!WriteAll(file, buffer, got)) return false;
    came_short = got < kCopyChunk;
  }
}

}  // namespace

void MakeDirs(const std::string& directory) {
  for (size_t i = 0; i < directory.size(); ++i) {
    if (platform::IsDirectorySeparator(directory[i])) platform::MakeDirectory(directory.substr(0, i).c_str());
  }
  platform::MakeDirectory(directory.c_str());
}

bool CArchiveReader::SkipCurrent() {
  // Skipping again what was already consumed would eat the next entry.
  if (!data_pending_ || !stream_) return true;
  CEntryDataReader data;
  data.Attach(*this);
  return data.Finish();
}

bool CArchiveReader::Extract(const char* path) {
  // The entry's own name is never taken as a path: it comes from the
  // archive and could point anywhere.
  if (path == nullptr) {
    SkipCurrent();
    return false;
  }
  const std::string output = path;
  const int64_t size = current_.size;
  CEntryDataReader data;
  data.Attach(*this);
  const char* separator = platform::LastDirectorySeparator(output.data(), output.size());
  MakeDirs(separator == nullptr ? std::string() : output.substr(0, static_cast<size_t>(separator - output.data())));

  BufferedFile file;
  if (!file.Open(output.c_str(), "wb")) {
    data.Finish();
    return false;
  }
  bool copied = true;
  if (data.unbounded()) {
    copied = CopyToStreamEnd(data, file.get());
  } else if (size > 0) {
    copied = CopyRecorded(data, file.get(), size);
  }
  const bool closed = file.Close();
  data.Finish();
  return copied && closed;
}

}  // namespace kestrel::tar
