#include "tar/archive_reader.h"

#include <cstring>

#include "tar/detect_kind.h"
#include "tar/kind.h"

namespace kestrel::tar {

bool CArchiveReader::Open(const char* path, const char* mode, int kind) {
  Close();
  current_ = CEntryStatus();
  entry_count_ = 0;
  kind_ = kind;
  write_mode_ = std::strchr(mode, 'w') != nullptr;
  if (!write_mode_ && kind_ == KIND_AUTO) {
    kind_ = DetectKind(path);
    if (kind_ == -1 || kind_ == KIND_RAW) return false;
  }
  stream_ = OpenPackedStream(path, mode, kind_);
  return stream_ != nullptr;
}

bool CArchiveReader::Close() {
  if (stream_) stream_->Close();
  stream_.reset();
  long_names_.reset();
  data_pending_ = false;
  return true;
}

bool CArchiveReader::NextEntry(CEntryStatus& out) {
  if (!stream_) return false;
  CEntryStatus entry;
  switch (ContainerOf(kind_)) {
    case Container::kTar: if (!ReadTarEntry(entry)) return false; break;
    case Container::kCpio: if (!ReadCpioEntry(entry)) return false; break;
    case Container::kAr: if (!ReadArEntry(entry)) return false; break;
    default: if (!ReadSingleMember(entry)) return false; break;
  }
  Publish(entry, out);
  return true;
}

void CArchiveReader::Publish(const CEntryStatus& entry, CEntryStatus& out) {
  ++entry_count_;
  current_ = entry;
  data_pending_ = true;
  if (&out != &current_) out = entry;
}

bool CArchiveReader::ReadSingleMember(CEntryStatus& entry) {
  if (entry_count_ != 0) return false;
  entry.name = stream_->MemberName();
  entry.size = stream_->MemberSize();
  entry.mtime = stream_->MemberTime();
  entry.block = 1;
  return true;
}

}  // namespace kestrel::tar
