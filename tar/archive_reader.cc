/*
 * Opens an archive over a packed stream and walks it entry by entry, sending each container kind
 * to its own header reader. Every read and skip goes through ReadStream and SkipStream, which
 * serve bytes held in read_ahead_ before touching the stream. A header that fails its checks sets
 * kAfterDamage, so the next header read scans forward for one instead of trusting the bytes that
 * follow. A stream error sets kStreamFailed, and NextEntry then returns false. Open calls Close
 * first, so one reader can open archive after archive.
 */
#include "tar/archive_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tar/detect_kind.h"
#include "tar/kind.h"
#include "tar/tar_exception.h"

namespace kestrel::tar {

bool CArchiveReader::Open(const char* path, const char* mode, int kind) {
  Close();
  current_ = CEntryStatus();
  entry_count_ = 0;
  walk_state_ = WalkState::kAtHeader;
  kind_ = kind;
  // Any 'w' in the mode counts as write mode, and a write-mode open skips detection.
  write_mode_ = std::strchr(mode, 'w') != nullptr;
  if (!write_mode_ && kind_ == KIND_AUTO) {
    // The walk goes on with the stream the detection opened: a small
    // archive is then opened and read once.
    kind_ = DetectKind(path, &stream_, &read_ahead_);
    // Detection failing (-1) or finding plain raw data refuses the file; Close releases any stream
    // the detection opened.
    if (kind_ == -1 || kind_ == KIND_RAW) {
      Close();
      return false;
    }
    if (stream_) return true;
    // When detection hands back no stream, its peeked bytes are dropped, since the stream opened
    // below delivers them again.
    read_ahead_.clear();
  }
  stream_ = OpenPackedStream(path, mode, kind_);
  return stream_ != nullptr;
}

// The walk state, entry count, kind and current entry are left alone here; Open resets them.
bool CArchiveReader::Close() {
  if (stream_) stream_->Close();
  stream_.reset();
  long_names_.reset();
  long_names_cut_ = false;
  data_pending_ = false;
  read_ahead_.clear();
  read_ahead_used_ = 0;
  global_pax_ = PaxValues();
  pending_pax_ = PaxValues();
  cpio_form_.reset();
  return true;
}

int CArchiveReader::ReadStream(void* buffer, int length) {
  // A zero length reads nothing and returns 0; a negative length returns -1.
  if (length <= 0) return length == 0 ? 0 : -1;
  char* out = static_cast<char*>(buffer);
  int taken = 0;
  if (read_ahead_used_ < read_ahead_.size()) {
    // Read-ahead is served first: with 300 bytes left and length 512, 300 are copied and 212 are
    // asked of the stream.
    taken = static_cast<int>(std::min<size_t>(static_cast<size_t>(length), read_ahead_.size() - read_ahead_used_));
    std::memcpy(out, read_ahead_.data() + read_ahead_used_, static_cast<size_t>(taken));
    read_ahead_used_ += static_cast<size_t>(taken);
    if (taken == length) return taken;
  }
  const int got = stream_->Read(out + taken, length - taken);
  if (got < 0) {
    walk_state_ = WalkState::kStreamFailed;
    // Bytes already copied from the read-ahead are still returned; -1 comes only when nothing was
    // copied.
    return taken > 0 ? taken : -1;
  }
  return taken + got;
}

bool CArchiveReader::SkipStream(int64_t count) {
  if (count <= 0) return true;
  const size_t available = read_ahead_.size() - read_ahead_used_;
  // With count 1000 and 200 bytes read ahead, the 200 are consumed and the stream seeks 800 from
  // its position.
  const size_t taken = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(available)));
  read_ahead_used_ += taken;
  count -= static_cast<int64_t>(taken);
  return count <= 0 || stream_->Seek(count, SEEK_CUR) == 0;
}

void CArchiveReader::PushBack(const char* bytes, size_t count) {
  // Dropping the consumed prefix first keeps the pushed bytes in front of the still-unread ones.
  read_ahead_.erase(read_ahead_.begin(), read_ahead_.begin() + static_cast<std::ptrdiff_t>(read_ahead_used_));
  read_ahead_.insert(read_ahead_.begin(), bytes, bytes + count);
  read_ahead_used_ = 0;
}

void CArchiveReader::RejectHeader(const char* message, int32_t code) {
  // A failed stream stays failed, so it ends the walk instead of starting a scan.
  if (walk_state_ != WalkState::kStreamFailed) walk_state_ = WalkState::kAfterDamage;
  throw CTar32Exception(message, code);
}

bool CArchiveReader::ScanForHeader(char* header, int size, bool (*accepts)(const char* header)) {
  // Damage can sit before megabytes of data: the scan reads in chunks, not
  // a byte at a time.
  constexpr int kScanChunk = 64 * 1024;
  const auto header_size = static_cast<size_t>(size);
  // The window starts with whatever read-ahead is still unread.
  std::vector<char> window(read_ahead_.begin() + static_cast<std::ptrdiff_t>(read_ahead_used_), read_ahead_.end());
  read_ahead_.clear();
  read_ahead_used_ = 0;
  size_t offset = 0;  // the first offset not yet ruled out
  for (;;) {
    for (; offset + header_size <= window.size(); ++offset) {
      if (!accepts(window.data() + offset)) continue;
      std::memcpy(header, window.data() + offset, header_size);
      // The bytes behind the found header become the read-ahead, so the following reads deliver
      // them.
      read_ahead_.assign(window.begin() + static_cast<std::ptrdiff_t>(offset + header_size), window.end());
      walk_state_ = WalkState::kAtHeader;
      return true;
    }
    // Only the offsets ruled out are dropped, leaving fewer than size bytes. With size 512, up to
    // 511 tail bytes stay so that a header spanning two chunks is still found.
    window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(offset));
    offset = 0;
    const size_t kept = window.size();
    window.resize(kept + kScanChunk);
    const int got = stream_->Read(window.data() + kept, kScanChunk);
    // A clean end returns false and keeps the walk state as it was; an error marks the stream
    // failed.
    if (got <= 0) {
      if (got < 0) walk_state_ = WalkState::kStreamFailed;
      return false;
    }
    window.resize(kept + static_cast<size_t>(got));
  }
}

bool CArchiveReader::ReadMemberHeader(char* header, int size, bool (*valid)(const char* header),
                                      bool (*plausible)(const char* header)) {
  if (walk_state_ == WalkState::kAfterDamage) return ScanForHeader(header, size, plausible);
  const int got = ReadStream(header, size);
  // Zero bytes is the end of the archive, while a short read throws without changing the walk
  // state.
  if (got == 0) return false;
  if (got != size) throw CTar32Exception("can't read tar header", TARERR_HEADER_READ);
  if (!valid(header)) RejectHeader("tar header checksum error.", TARERR_HEADER_CHECK);
  return true;
}

bool CArchiveReader::NextEntry(CEntryStatus& out) {
  if (!stream_ || walk_state_ == WalkState::kStreamFailed) return false;
  CEntryStatus entry;
  switch (ContainerOf(kind_)) {
    case Container::kTar: if (!ReadTarEntry(entry)) return false; break;
    case Container::kCpio: if (!ReadCpioEntry(entry)) return false; break;
    case Container::kAr: if (!ReadArEntry(entry)) return false; break;
    // Kinds with no container hold one compressed member.
    default: if (!ReadSingleMember(entry)) return false; break;
  }
  Publish(entry, out);
  return true;
}

void CArchiveReader::Publish(const CEntryStatus& entry, CEntryStatus& out) {
  ++entry_count_;
  current_ = entry;
  data_pending_ = true;
  // Copying is skipped when out is current_ itself.
  if (&out != &current_) out = entry;
}

bool CArchiveReader::ReadSingleMember(CEntryStatus& entry) {
  // The single member is the only entry, so the second call reports the end.
  if (entry_count_ != 0) return false;
  entry.name = stream_->MemberName();
  entry.size = stream_->MemberSize();
  entry.mtime = stream_->MemberTime();
  entry.block = 1;
  return true;
}

}  // namespace kestrel::tar
