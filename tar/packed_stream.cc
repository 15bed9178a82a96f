/*
 * Supplies what every packed stream shares: a forward Seek built from reads, and the member name a
 * stream reports. That name falls back from a stored member name to the archive's base name with
 * the stream's suffix removed, and then to the path as passed. BaseNameWithoutSuffix splits at the
 * last path separator and compares the suffix ignoring case, for ASCII letters only.
 */
#include "tar/packed_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/path_separator.h"

namespace kestrel::tar {
namespace {

// Seek discards in reads of at most this many bytes, the size of its stack buffer.
constexpr int kSkipChunk = 1000;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The suffixes are ASCII, so case matters only for ASCII letters.
bool EndsWithIgnoringCase(const std::string& text, const char* suffix, size_t suffix_length) {
  if (text.size() < suffix_length) return false;
  const char* tail = text.c_str() + text.size() - suffix_length;
  for (size_t i = 0; i < suffix_length; ++i) {
    if (LowerAscii(tail[i]) != LowerAscii(suffix[i])) return false;
  }
  return true;
}

}  // namespace

int CPackedStream::Seek(int64_t offset, int whence) {
  if (whence != SEEK_CUR) return -1;
  char discard[kSkipChunk];
  while (offset > 0) {
    // Example: an offset of 2500 reads 1000, then 1000, then 500.
    const int step = static_cast<int>(std::min<int64_t>(offset, kSkipChunk));
    // A short read, the end of the data included, fails the whole seek, and the bytes read up to
    // then stay consumed.
    if (Read(discard, step) != step) return -1;
    offset -= step;
  }
  return 0;
}

std::string CPackedStream::MemberName() const {
  if (!member_name_.empty()) return member_name_;
  if (suffix_ == nullptr) return path_;
  return BaseNameWithoutSuffix(path_, suffix_);
}

std::string BaseNameWithoutSuffix(const std::string& path, const char* suffix) {
  const char* separator = platform::LastPathSeparator(path.data(), path.size());
  std::string base = separator == nullptr ? path : std::string(separator + 1);
  const size_t suffix_length = std::strlen(suffix);
  // The base must be strictly longer than the suffix, so a file named just ".gz" keeps its name
  // rather than becoming empty.
  if (base.size() > suffix_length && EndsWithIgnoringCase(base, suffix, suffix_length)) {
    base.resize(base.size() - suffix_length);
  }
  return base;
}

}  // namespace kestrel::tar
