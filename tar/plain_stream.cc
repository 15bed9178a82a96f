/*
 * Reads an uncompressed archive through a buffered file, with a replay buffer in front of it.
 * Bytes that a sniff read can be handed back by Unread; Read delivers them again and Seek passes
 * over them before the file's own bytes. TakeWholeFile builds the whole content from the replayed
 * bytes plus the rest of the file. Seek reads and discards for short forward moves and seeks the
 * file otherwise, dropping the replay buffer.
 */
#include "tar/plain_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/file_stream.h"
#include "tar/kind.h"

namespace kestrel::tar {
namespace {
constexpr int64_t kReadRatherThanSeek = 16 * 1024;
}  // namespace

bool CPlainStream::Open(const char* path, const char* mode) {
  // Closing first lets a stream be opened again; path_ is set even when the open then fails.
  Close();
  path_ = path;
  // Archives are read only.
  if (std::strchr(mode, 'r') == nullptr) return false;
  return file_.OpenForReading(path);
}

void CPlainStream::Unread(const void* bytes, size_t count) {
  const auto* first = static_cast<const unsigned char*>(bytes);
  // Replaces, rather than appends to, any handed-back bytes still waiting.
  replay_.assign(first, first + count);
  replay_at_ = 0;
}

bool CPlainStream::TakeWholeFile(std::vector<unsigned char>* contents, uint64_t limit) {
  const uint64_t size = file_.size();
  // The replayed bytes must be the file's first ones, so a file shorter than them is refused.
  if (file_.get() == nullptr || size > limit || size < replay_.size()) return false;
  contents->assign(replay_.begin(), replay_.end());
  // The resize keeps the replayed prefix, and the read continues from the file's current position,
  // just behind those bytes.
  contents->resize(static_cast<size_t>(size));
  const size_t rest = static_cast<size_t>(size) - replay_.size();
  return std::fread(contents->data() + replay_.size(), 1, rest, file_.get()) == rest;
}

size_t CPlainStream::Replay(void* buffer, size_t length) {
  const size_t count = std::min(length, ReplayLeft());
  if (count > 0) std::memcpy(buffer, replay_.data() + replay_at_, count);
  replay_at_ += count;
  return count;
}

int CPlainStream::Read(void* buffer, int length) {
  if (file_.get() == nullptr || length < 0) return -1;
  const size_t replayed = Replay(buffer, static_cast<size_t>(length));
  const size_t got = std::fread(static_cast<char*>(buffer) + replayed, 1, static_cast<size_t>(length) - replayed,
                                file_.get());
  // An error after some bytes still returns their count; -1 comes only when nothing at all was
  // delivered.
  if (replayed + got == 0 && std::ferror(file_.get())) return -1;
  return static_cast<int>(replayed + got);
}

int CPlainStream::Write(const void* buffer, int length) {
  if (file_.get() == nullptr || length < 0) return -1;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(length), file_.get()));
}

int CPlainStream::Seek(int64_t offset, int whence) {
  if (file_.get() == nullptr) return -1;
  // A move within the handed-back bytes only advances the replay index and leaves the file alone.
  if (whence == SEEK_CUR && offset >= 0 && static_cast<uint64_t>(offset) <= ReplayLeft()) {
    replay_at_ += static_cast<size_t>(offset);
    return 0;
  }
  // Example: with 100 bytes left to replay, a move of 300 becomes a file move of 200 once the
  // replay buffer is dropped.
  if (whence == SEEK_CUR) offset -= static_cast<int64_t>(ReplayLeft());
  replay_.clear();
  replay_at_ = 0;
  // A short move forward (a header's padding, a small entry passed over)
  // reads on in the buffer: a seek would drop the buffer and read it again.
  // Like a seek, a move past the file's end is no error: reads then find
  // the end.
  if (whence == SEEK_CUR && offset >= 0 && offset <= kReadRatherThanSeek) {
    const bool all = platform::DiscardBytes(file_.get(), offset) == offset;
    return all || !std::ferror(file_.get()) ? 0 : -1;
  }
  // Backward moves, long forward moves and any other whence go to the file itself.
  return platform::SeekFile(file_.get(), offset, whence) ? 0 : -1;
}

void CPlainStream::Close() {
  file_.Close();
}

int CPlainStream::Kind() const { return KIND_RAW; }

}  // namespace kestrel::tar
