// Copying the current entry into a file, and skipping it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/file_stream.h"
#include "platform/make_directory.h"
#include "platform/path_separator.h"
#include "tar/archive_reader.h"
#include "tar/entry_data.h"
#include "tar/file_handle.h"

namespace kestrel::tar {
namespace {

// Zeros are written in pieces of this size, and entries copied in them
// when no larger buffer can be had.
constexpr int kSmallChunk = 4096;

struct CopyBuffer {
  char* bytes;
  int size;
};

bool WriteAll(std::FILE* file, const char* bytes, int count) {
  return count <= 0 || std::fwrite(bytes, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count);
}

// Exactly size bytes; false when the data ends early or fails.
bool CopyRecorded(CEntryDataReader& data, std::FILE* file, int64_t size, CopyBuffer buffer) {
  for (int64_t copied = 0; copied < size;) {
    const int chunk = static_cast<int>(std::min<int64_t>(size - copied, buffer.size));
    const int got = data.Read(buffer.bytes, chunk);
    if (!WriteAll(file, buffer.bytes, got)) return false;
    if (got != chunk) return false;
    copied += got;
  }
  return true;
}

bool WriteZeros(std::FILE* file, int64_t count) {
  static const char kZeros[kSmallChunk] = {};
  for (; count > 0; count -= kSmallChunk) {
    if (!WriteAll(file, kZeros, static_cast<int>(std::min<int64_t>(count, kSmallChunk)))) return false;
  }
  return true;
}

// The regions from the stored data, holes as zeros, up to the real size.
bool CopySparse(CEntryDataReader& data, std::FILE* file, const SparseMap& map, int64_t real_size,
                CopyBuffer buffer) {
  int64_t written = 0;
  for (const SparseChunk& chunk : map.chunks) {
    if (!WriteZeros(file, chunk.offset - written) || !CopyRecorded(data, file, chunk.length, buffer)) return false;
    written = chunk.offset + chunk.length;
  }
  return WriteZeros(file, real_size - written);
}

// Up to the end of the stream, but never more than limit bytes: a lone
// member's size is stated by no header, or by one that counts only the
// last gzip member modulo 4 GiB. Streams come back short only at their end
// or at damage, and the compress stream decodes on behind damage: a short
// read must therefore be followed by the end.
ExtractOutcome CopyUpToLimit(CEntryDataReader& data, std::FILE* file, uint32_t limit, CopyBuffer buffer) {
  bool came_short = false;
  uint64_t copied = 0;
  for (;;) {
    // One byte beyond the limit tells an entry of exactly the limit from a
    // longer one.
    const uint64_t room = uint64_t{limit} + 1 - copied;
    const int want = static_cast<int>(std::min<uint64_t>(room, buffer.size));
    const int got = data.Read(buffer.bytes, want);
    if (got == 0) return ExtractOutcome::kExtracted;
    if (got < 0 || came_short) return ExtractOutcome::kFailed;
    if (static_cast<uint64_t>(got) == room) return ExtractOutcome::kOverLimit;
    if (!WriteAll(file, buffer.bytes, got)) return ExtractOutcome::kFailed;
    copied += static_cast<uint64_t>(got);
    came_short = got < want;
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

ExtractOutcome CArchiveReader::Extract(const char* path) {
  // The entry's own name is never taken as a path: it comes from the
  // archive and could point anywhere.
  if (path == nullptr) {
    SkipCurrent();
    return ExtractOutcome::kFailed;
  }
  const std::string output = path;
  const int64_t size = current_.size;
  CEntryDataReader data;
  data.Attach(*this);
  // A sparse file's holes are written in small pieces, which a buffer
  // gathers; other entries are written straight from the copy buffer.
  const bool sparse = current_.sparse != nullptr;
  const uint64_t expected_size = data.unbounded() || size < 0 ? kFileBufferSize : static_cast<uint64_t>(size);
  BufferedFile file;
  const auto create = [&] {
    return sparse ? file.CreateNew(output.c_str(), expected_size) : file.CreateNewUnbuffered(output.c_str());
  };
  // The temporary directory may be shared: whatever already holds the name
  // (a file, a directory, a planted link) is left alone. Its directories
  // are made only when the file cannot be created without them.
  if (!create()) {
    const char* separator = platform::LastDirectorySeparator(output.data(), output.size());
    MakeDirs(separator == nullptr ? std::string()
                                  : output.substr(0, static_cast<size_t>(separator - output.data())));
    if (!create()) {
      data.Finish();
      return ExtractOutcome::kFailed;
    }
  }
  char fallback[kSmallChunk];
  CopyBuffer buffer{fallback, kSmallChunk};
  if (char* kept = CopyBufferFor(FileBufferSizeFor(expected_size))) {
    buffer = CopyBuffer{kept, static_cast<int>(copy_buffer_size_)};
  }
  ExtractOutcome outcome = ExtractOutcome::kExtracted;
  if (data.unbounded()) {
    outcome = CopyUpToLimit(data, file.get(), size_limit_, buffer);
  } else if (sparse) {
    if (!CopySparse(data, file.get(), *current_.sparse, size, buffer)) outcome = ExtractOutcome::kFailed;
  } else if (size > 0 && !CopyRecorded(data, file.get(), size, buffer)) {
    outcome = ExtractOutcome::kFailed;
  }
  const bool closed = file.Close();
  data.Finish();
  if (outcome == ExtractOutcome::kOverLimit) {
    platform::RemoveFile(output.c_str());
    return outcome;
  }
  return closed ? outcome : ExtractOutcome::kFailed;
}

char* CArchiveReader::CopyBufferFor(size_t size) {
  if (copy_buffer_size_ < size) {
    copy_buffer_.reset(new (std::nothrow) char[size]);
    copy_buffer_size_ = copy_buffer_ ? size : 0;
  }
  return copy_buffer_.get();
}

}  // namespace kestrel::tar
