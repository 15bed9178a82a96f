#include "tar/decoder_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/file_stream.h"
#include "tar/rpm_payload.h"

namespace kestrel::tar {
namespace {

constexpr size_t kInputSize = 256 * 1024;
constexpr size_t kDiscardSize = 64 * 1024;
constexpr size_t kDecodedSize = 64 * 1024;

}  // namespace

bool CDecoderStream::Open(const char* path, const char* mode) {
  Close();
  path_ = path;
  if (std::strchr(mode, 'r') == nullptr) return false;
  file_.reset(platform::OpenFileForReading(path));
  if (!file_) return false;
  // The input buffer below is the only one: stdio would copy every byte.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  // No larger than the file: a small one is opened often.
  file_size_ = platform::RegularFileSize(file_.get());
  input_size_ = std::min(kInputSize, FileBufferSizeFor(static_cast<uint64_t>(std::max<int64_t>(file_size_, 0))));
  input_.reset(new (std::nothrow) unsigned char[input_size_]);
  decoder_ = MakeDecoder();
  if (!input_ || !decoder_ || !StartAtPayload()) {
    Close();
    return false;
  }
  state_ = State::kReading;
  return true;
}

// The contents become the input, and no file is opened: Refill finds the
// file ended. An RPM package's headers are read from the file.
bool CDecoderStream::OpenWithContents(const char* path, std::vector<unsigned char>&& contents) {
  if (StartsWithRpmLead(contents.data(), contents.size())) return Open(path, "rb");
  Close();
  path_ = path;
  input_size_ = std::max<size_t>(contents.size(), 1);
  input_.reset(new (std::nothrow) unsigned char[input_size_]);
  decoder_ = MakeDecoder();
  if (!input_ || !decoder_) {
    Close();
    return false;
  }
  if (!contents.empty()) std::memcpy(input_.get(), contents.data(), contents.size());
  input_end_ = contents.size();
  file_ended_ = true;
  file_size_ = static_cast<int64_t>(contents.size());
  start_offset_ = 0;
  state_ = State::kReading;
  return true;
}

bool CDecoderStream::StartAtPayload() {
  start_offset_ = 0;
  Refill();
  if (!StartsWithRpmLead(input_.get(), Unread())) return true;
  // An RPM package: the compressed data is its payload, behind its headers.
  if (!platform::SeekFile(file_.get(), 0, SEEK_SET)) return false;
  const int64_t offset = RpmPayloadOffset(file_.get());
  start_offset_ = offset == -1 ? 0 : offset;
  input_position_ = input_end_ = 0;
  file_ended_ = false;
  if (!platform::SeekFile(file_.get(), start_offset_, SEEK_SET)) return false;
  Refill();
  return true;
}

const unsigned char* CDecoderStream::Peek(size_t* available, bool* whole_file) const {
  *available = Unread();
  *whole_file = file_size_ >= 0 && start_offset_ + static_cast<int64_t>(input_end_) == file_size_;
  return input_.get() + input_position_;
}

bool CDecoderStream::ReadFileTail(unsigned char* out, size_t count) {
  std::FILE* file = file_.get();
  if (file == nullptr) return false;
  const int64_t position = platform::TellFile(file);
  const bool read = position >= 0 && platform::SeekFile(file, -static_cast<int64_t>(count), SEEK_END) &&
                    std::fread(out, 1, count, file) == count;
  return platform::SeekFile(file, position, SEEK_SET) && read;
}

bool CDecoderStream::Refill() {
  if (file_ended_) return false;
  if (input_position_ > 0) {
    std::memmove(input_.get(), input_.get() + input_position_, Unread());
    input_end_ -= input_position_;
    input_position_ = 0;
  }
  const size_t got = std::fread(input_.get() + input_end_, 1, input_size_ - input_end_, file_.get());
  input_end_ += got;
  if (got == 0) file_ended_ = true;
  return got > 0;
}

void CDecoderStream::StartFollowingStream() {
  state_ = State::kEnded;
  const size_t signature_length = SignatureLength();
  if (signature_length == 0) return;
  for (;;) {
    while (Unread() < signature_length && Refill()) {
    }
    if (!SkipsZeroPadding()) break;
    const unsigned char* start = input_.get() + input_position_;
    const unsigned char* nonzero =
        std::find_if(start, start + Unread(), [](unsigned char byte) { return byte != 0; });
    input_position_ += static_cast<size_t>(nonzero - start);
    if (Unread() >= signature_length || file_ended_) break;
  }
  if (Unread() < signature_length || !FollowingStreamStarts(input_.get() + input_position_)) return;
  state_ = decoder_->Reset() ? State::kReading : State::kFailed;
}

size_t CDecoderStream::DecodeInto(unsigned char* out, size_t wanted) {
  size_t total = 0;
  while (total < wanted && state_ == State::kReading) {
    if (Unread() == 0) Refill();
    const codec::DecodeStep step =
        decoder_->Decode(input_.get() + input_position_, Unread(), out + total, wanted - total);
    input_position_ += step.consumed;
    total += step.produced;
    switch (step.status) {
      case codec::DecodeStatus::kMore:
        // No progress with input and room on offer, or with the file at its
        // end: the stream is damaged or cut short.
        if (step.consumed == 0 && step.produced == 0 && (Unread() > 0 || file_ended_)) state_ = State::kFailed;
        break;
      case codec::DecodeStatus::kEnd:
        StartFollowingStream();
        break;
      case codec::DecodeStatus::kDataError:
      case codec::DecodeStatus::kMemoryLimit:
        state_ = State::kFailed;
        break;
    }
  }
  return total;
}

size_t CDecoderStream::TakeDecoded(unsigned char* out, size_t wanted) {
  const size_t count = std::min(wanted, decoded_end_ - decoded_position_);
  if (count > 0) std::memcpy(out, decoded_.get() + decoded_position_, count);
  decoded_position_ += count;
  return count;
}

int CDecoderStream::Read(void* buffer, int length) {
  if (length < 0 || state_ == State::kClosed) return -1;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  const size_t wanted = static_cast<size_t>(length);
  size_t total = TakeDecoded(out, wanted);
  if (total < wanted && (wanted - total >= kDecodedSize || !DecodesAhead())) {
    total += DecodeInto(out + total, wanted - total);
  } else if (total < wanted) {
    // Small reads (a header, a piece of an entry) are served from a larger
    // decoded run: a decoder call costs the more, the less it may write.
    if (!decoded_) decoded_.reset(new (std::nothrow) unsigned char[kDecodedSize]);
    if (!decoded_) return -1;
    while (total < wanted && state_ == State::kReading) {
      decoded_position_ = 0;
      decoded_end_ = DecodeInto(decoded_.get(), kDecodedSize);
      total += TakeDecoded(out + total, wanted - total);
    }
  }
  // Like the gzip stream, a read that meets damage fails whole, so the
  // walk knows at once that the stream is spent; the bytes decoded before
  // the damage are delivered first.
  if (total < wanted && state_ == State::kFailed) return -1;
  return static_cast<int>(total);
}

int CDecoderStream::Write(const void*, int) { return -1; }

int CDecoderStream::Seek(int64_t offset, int whence) {
  if (whence != SEEK_CUR) return -1;
  if (state_ == State::kClosed || offset < 0) return -1;
  const size_t dropped = static_cast<size_t>(std::min<int64_t>(offset, decoded_end_ - decoded_position_));
  decoded_position_ += dropped;
  offset -= static_cast<int64_t>(dropped);
  if (offset == 0) return 0;
  if (!discard_) discard_.reset(new (std::nothrow) unsigned char[kDiscardSize]);
  if (!discard_) return CPackedStream::Seek(offset, whence);
  while (offset > 0) {
    const size_t step = static_cast<size_t>(std::min<int64_t>(offset, kDiscardSize));
    if (DecodeInto(discard_.get(), step) != step) return -1;
    offset -= static_cast<int64_t>(step);
  }
  return 0;
}

void CDecoderStream::Close() {
  decoder_.reset();
  file_.reset();
  input_.reset();
  input_position_ = input_end_ = 0;
  decoded_position_ = decoded_end_ = 0;
  file_ended_ = false;
  state_ = State::kClosed;
}

}  // namespace kestrel::tar
