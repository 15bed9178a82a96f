#include "tar/entry_data.h"

#include <algorithm>
#include <cstdio>

#include "tar/archive_reader.h"
#include "tar/kind.h"

namespace kestrel::tar {
namespace {
constexpr int64_t kMaxSkipStep = 1000000000;
}

CEntryDataReader::~CEntryDataReader() {
  if (stream_ != nullptr) Finish();
}

void CEntryDataReader::Attach(CArchiveReader& reader) {
  reader_ = &reader;
  stream_ = reader.stream_.get();
  const CEntryStatus& entry = reader.current();
  size_ = ContainerOf(reader.kind()) == Container::kSingleMember ? kUnknownSize : entry.size;
  block_ = entry.block;
  position_ = 0;
}

int CEntryDataReader::Read(void* buffer, int length) {
  if (stream_ == nullptr) return -1;
  if (size_ != kUnknownSize) {
    const int64_t remaining = size_ - position_;
    if (remaining <= 0) return 0;
    if (length >= remaining) length = static_cast<int>(remaining);
  }
  const int got = stream_->Read(buffer, length);
  if (got > 0) position_ += got;
  return got;
}

bool CEntryDataReader::Finish() {
  if (stream_ == nullptr) return true;
  bool moved = true;
  if (size_ != kUnknownSize && size_ != 0 && block_ > 0) {
    // The data rounded up to whole blocks; nothing for a negative size.
    const int64_t end = ((size_ - 1) / block_ + 1) * block_;
    int64_t remaining = end - position_;
    while (remaining > 0) {
      const int64_t step = std::min(remaining, kMaxSkipStep);
      if (stream_->Seek(step, SEEK_CUR) == -1) {
        moved = false;
        break;
      }
      remaining -= step;
    }
  }
  stream_ = nullptr;
  if (reader_ != nullptr) reader_->data_pending_ = false;
  return moved;
}

}  // namespace kestrel::tar
