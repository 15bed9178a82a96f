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

bool WriteZeros(std::FILE* file, int64_t count) {
  static const char kZeros[kCopyChunk] = {};
  for (; count > 0; count -= kCopyChunk) {
    if (!WriteAll(file, kZeros, static_cast<int>(std::min<int64_t>(count, kCopyChunk)))) return false;
  }
  return true;
}

// The regions from the stored data, holes as zeros, up to the real size.
bool CopySparse(CEntryDataReader& data, std::FILE* file, const SparseMap& map, int64_t real_size) {
  int64_t written = 0;
  for (const SparseChunk& chunk : map.chunks) {
    if (!WriteZeros(file, chunk.offset - written) || !CopyRecorded(data, file, chunk.length)) return false;
    written = chunk.offset + chunk.length;
  }
  return WriteZeros(file, real_size - written);
}

// Up to the end of the stream, but never more than limit bytes: a lone
// member's size is stated by no header, or by one that counts only the
// last gzip member modulo 4 GiB. Streams come back short only at their end
// or at damage, and the compress stream decodes on behind damage: a short
// read must therefore be followed by the end.
ExtractOutcome CopyUpToLimit(CEntryDataReader& data, std::FILE* file, uint32_t limit) {
  char buffer[kCopyChunk];
  bool came_short = false;
  uint64_t copied = 0;
  for (;;) {
    // One byte beyond the limit tells an entry of exactly the limit from a
    // longer one.
    const uint64_t room = uint64_t{limit} + 1 - copied;
    const int want = static_cast<int>(std::min<uint64_t>(room, kCopyChunk));
    const int got = data.Read(buffer, want);
    if (got == 0) return ExtractOutcome::kExtracted;
    if (got < 0 || came_short) return ExtractOutcome::kFailed;
    if (static_cast<uint64_t>(got) == room) return ExtractOutcome::kOverLimit;
    if (!WriteAll(file, buffer, got)) return ExtractOutcome::kFailed;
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
  // The temporary directory may be shared: whatever already holds the name
  // (a file, a directory, a planted link) is left alone. Its directories
  // are made only when the file cannot be created without them.
  BufferedFile file;
  const uint64_t expected_size = data.unbounded() || size < 0 ? kFileBufferSize : static_cast<uint64_t>(size);
  if (!file.CreateNew(output.c_str(), expected_size)) {
    const char* separator = platform::LastDirectorySeparator(output.data(), output.size());
    MakeDirs(separator == nullptr ? std::string()
                                  : output.substr(0, static_cast<size_t>(separator - output.data())));
    if (!file.CreateNew(output.c_str(), expected_size)) {
      data.Finish();
      return ExtractOutcome::kFailed;
    }
  }
  ExtractOutcome outcome = ExtractOutcome::kExtracted;
  if (data.unbounded()) {
    outcome = CopyUpToLimit(data, file.get(), size_limit_);
  } else if (current_.sparse) {
    if (!CopySparse(data, file.get(), *current_.sparse, size)) outcome = ExtractOutcome::kFailed;
  } else if (size > 0 && !CopyRecorded(data, file.get(), size)) {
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

}  // namespace kestrel::tar
