/*
 * Bounds reads to the current entry's data, and on Finish skips the rest and its padding so the
 * archive reader stands at the next header. The destructor finishes a reader still attached.
 */
#include "tar/entry_data.h"

#include <algorithm>

#include "tar/archive_reader.h"
#include "tar/kind.h"

namespace kestrel::tar {
namespace {
constexpr int64_t kMaxSkipStep = 1000000000;
}

CEntryDataReader::~CEntryDataReader() {
  if (reader_ != nullptr) Finish();
}

void CEntryDataReader::Attach(CArchiveReader& reader) {
  reader_ = &reader;
  const CEntryStatus& entry = reader.current();
  // A single-member container gives no size, so reads are unbounded and Finish skips nothing.
  if (ContainerOf(reader.kind()) == Container::kSingleMember) size_ = kUnknownSize;
  else size_ = entry.sparse ? entry.sparse->storedSize : entry.size;
  block_ = entry.block;
  lead_ = entry.dataLead;
  position_ = 0;
}

int CEntryDataReader::Read(void* buffer, int length) {
  if (reader_ == nullptr || !reader_->stream_) return -1;
  if (size_ != kUnknownSize) {
    const int64_t remaining = size_ - position_;
    if (remaining <= 0) return 0;
    if (length >= remaining) length = static_cast<int>(remaining);
  }
  const int got = reader_->ReadStream(buffer, length);
  if (got > 0) position_ += got;
  return got;
}

bool CEntryDataReader::Finish() {
  if (reader_ == nullptr) return true;
  bool moved = true;
  if (reader_->stream_ && size_ != kUnknownSize && size_ + lead_ != 0 && block_ > 0) {
    // The data rounded up to whole blocks, counted from where the lead
    // began; nothing for a negative size.
    const int64_t end = ((size_ + lead_ - 1) / block_ + 1) * block_ - lead_;
    // Example: size 5 with lead 2 spans 7 bytes, padded to 8 with block 4, so end is 8 - 2 = 6.
    int64_t remaining = end - position_;
    while (remaining > 0) {
      // A failed skip stops here, and the reader is still released below.
      const int64_t step = std::min(remaining, kMaxSkipStep);
      if (!reader_->SkipStream(step)) {
        moved = false;
        break;
      }
      remaining -= step;
    }
  }
  reader_->data_pending_ = false;
  reader_ = nullptr;
  return moved;
}

}  // namespace kestrel::tar
