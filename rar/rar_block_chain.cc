#include "rar/rar_block_chain.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/file_stream.h"
#include "rar/rar_fields.h"
#include "rar/rar_library_hazards.h"

namespace kestrel::rar {
namespace {

// Both signatures begin so; the byte after it tells the layout.
constexpr unsigned char kSignatureStart[] = {'R', 'a', 'r', '!', 0x1A, 0x07};
constexpr size_t kSignatureStartLength = sizeof kSignatureStart;
constexpr size_t kSignature15Length = 7;  // ... 0x00
constexpr size_t kSignature50Length = 8;  // ... 0x01 0x00
// Archives of RAR 1.4 and before, which only the library reads.
constexpr unsigned char kSignature14[] = {'R', 'E', '~', '^'};
constexpr size_t kSignature14Length = sizeof kSignature14;
// Self-extracting archives put their program in front; the library looks
// no further than a few MiB for the archive behind it.
constexpr uint64_t kMaxStubSize = 4u << 20;
constexpr size_t kSearchPiece = 4096;
constexpr uint64_t kWindowSize = 64 * 1024;

// RAR 1.5 to 4.x: CRC16, type, flags, size, then the type's fields.
constexpr size_t kBlockHead15 = 7;
constexpr size_t kFileHead15 = 32;         // through the attributes
constexpr size_t kLargeFileHead15 = 40;    // with the high size words
constexpr unsigned kBlockMain15 = 0x73;
constexpr unsigned kBlockFile15 = 0x74;
constexpr unsigned kBlockService15 = 0x7A;
constexpr unsigned kBlockEnd15 = 0x7B;
constexpr unsigned kFlagSplit15 = 0x0003;
constexpr unsigned kFlagEncrypted15 = 0x0004;
constexpr unsigned kFlagInHeaderComment15 = 0x0008;
constexpr unsigned kFlagLarge15 = 0x0100;
constexpr unsigned kFlagLongBlock15 = 0x8000;
constexpr unsigned kMethodStored15 = 0x30;
constexpr size_t kPackSizeAt15 = 7;
constexpr size_t kDataCrcAt15 = 16;
constexpr size_t kMethodAt15 = 25;
constexpr size_t kNameSizeAt15 = 26;
constexpr size_t kHighPackSizeAt15 = 32;

// RAR 5.0: CRC32, header size (a variable-length number), then the header.
constexpr uint64_t kMaxHeaderSize50 = 2u << 20;  // the format's own bound
constexpr unsigned kBlockMain50 = 1;
constexpr unsigned kBlockFile50 = 2;
constexpr unsigned kBlockEncryption50 = 4;
constexpr unsigned kBlockEnd50 = 5;
constexpr uint64_t kFlagExtraArea50 = 0x0001;
constexpr uint64_t kFlagDataArea50 = 0x0002;
constexpr uint64_t kFlagSplit50 = 0x0018;
constexpr uint64_t kFileFlagTime50 = 0x0002;
constexpr uint64_t kFileFlagCrc50 = 0x0004;

// Enough of a header to read its fixed fields and, in RAR 5.0, those
// before the name.
constexpr size_t kParsedHeadBytes = 512;

// What the search for headers the library crashes on may examine of a
// volume beyond twice its size: a hostile file could otherwise hold many
// headers whose extra areas, or quick-open blocks, overlap at length.
constexpr uint64_t kExamineAllowance = 64u << 20;

}  // namespace

bool BlockChain::OpenFile(const char* path) {
  Close();
  file_ = platform::OpenFileForReading(path);
  if (file_ == nullptr) return false;
  std::setvbuf(file_, nullptr, _IONBF, 0);  // the window is the buffer
  const int64_t size = platform::RegularFileSize(file_);
  if (size < 0) return false;
  file_size_ = static_cast<uint64_t>(size);
  file_position_ = 0;
  examine_budget_ = 2 * file_size_ + kExamineAllowance;
  window_capacity_ = static_cast<size_t>(std::clamp<uint64_t>(file_size_, 1, kWindowSize));
  window_.reset(new (std::nothrow) unsigned char[window_capacity_]);
  window_size_ = 0;
  return window_ != nullptr;
}

bool BlockChain::Open(const char* path) {
  ended_ = !OpenFile(path) || !FindSignature();
  return !ended_;
}

void BlockChain::Close() {
  if (file_ != nullptr) platform::CloseFile(file_);
  file_ = nullptr;
  window_size_ = 0;
  layout_ = Layout::kNone;
  ended_ = true;
  hazard_offset_ = kNoOffset;
  first_main_offset_ = kNoOffset;
}

bool BlockChain::PastEnd(uint64_t offset, uint64_t size) const {
  return offset > file_size_ || file_size_ - offset < size;
}

bool BlockChain::ReadAt(uint64_t offset, unsigned char* buffer, size_t size) {
  if (file_ == nullptr || PastEnd(offset, size)) return false;
  const bool in_window = offset >= window_offset_ && offset - window_offset_ <= window_size_ &&
                         window_size_ - (offset - window_offset_) >= size;
  if (!in_window) {
    // Within the file, so within the range of a position.
    if (offset != file_position_ && !platform::SeekFile(file_, static_cast<int64_t>(offset), SEEK_SET)) {
      file_position_ = UINT64_MAX;  // unknown
      return false;
    }
    if (size > window_capacity_) {
      const size_t got = std::fread(buffer, 1, size, file_);
      file_position_ = offset + got;
      return got == size;
    }
    window_offset_ = offset;
    window_size_ = std::fread(window_.get(), 1, std::min<uint64_t>(window_capacity_, file_size_ - offset), file_);
    file_position_ = offset + window_size_;
    if (window_size_ < size) return false;
  }
  std::memcpy(buffer, window_.get() + (offset - window_offset_), size);
  return true;
}

bool BlockChain::Crc32Of(uint64_t offset, uint64_t size, uint32_t* crc) {
  unsigned char piece[4096];
  uLong value = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(size, sizeof piece));
    if (!ReadAt(offset, piece, take)) return false;
    value = crc32(value, piece, static_cast<uInt>(take));
    offset += take;
    size -= take;
  }
  *crc = static_cast<uint32_t>(value);
  return true;
}

template <typename Visit>
bool BlockChain::SearchFront(Visit visit) {
  // Pieces overlap by a signature's length, so none is missed at a seam.
  unsigned char piece[kSearchPiece + kSignature50Length];
  const uint64_t search_end = std::min(file_size_, kMaxStubSize + kSignature50Length);
  for (uint64_t start = 0; start < search_end; start += kSearchPiece) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(sizeof piece, search_end - start));
    if (!ReadAt(start, piece, length)) return false;
    for (size_t i = 0; i < length; ++i) {
      if (visit(start + i, piece + i, length - i)) return true;
    }
  }
  return false;
}

bool BlockChain::FindSignature() {
  return SearchFront([this](uint64_t offset, const unsigned char* at, size_t available) {
    if (available < kSignature50Length || std::memcmp(at, kSignatureStart, kSignatureStartLength) != 0) return false;
    const unsigned char version = at[kSignatureStartLength];
    if (version == 0x00) {
      unsigned char head[kBlockHead15];
      position_ = offset + kSignature15Length;
      layout_ = Layout::kRar15;
      // A signature inside a program stub is not followed by a main header.
      return ReadAt(position_, head, sizeof head) && head[2] == kBlockMain15;
    }
    position_ = offset + kSignature50Length;
    layout_ = Layout::kRar50;
    return version == 0x01 && at[kSignatureStartLength + 1] == 0x00;
  });
}

bool BlockChain::MayHoldArchive(const char* path) {
  BlockChain chain;
  if (!chain.OpenFile(path)) return true;
  return chain.SearchFront([](uint64_t, const unsigned char* at, size_t available) {
    const bool rar = available >= kSignatureStartLength && std::memcmp(at, kSignatureStart, kSignatureStartLength) == 0;
    const bool rar14 = available >= kSignature14Length && std::memcmp(at, kSignature14, kSignature14Length) == 0;
    return rar || rar14;
  });
}

// The extra area ends the header.
bool BlockChain::MainHeaderCrashesLibrary(uint64_t block_start, uint64_t header_end, uint64_t extra_size,
                                          QuickOpen quick_open) {
  if (extra_size > kMaxHeaderSize50 || header_end < extra_size) return false;
  if (!Examine(extra_size)) return true;
  std::vector<unsigned char> extra(static_cast<size_t>(extra_size));
  if (!ReadAt(header_end - extra_size, extra.data(), extra.size())) return false;
  if (MainExtraAreaCrashesLibrary(extra.data(), extra.size())) return true;
  if (quick_open == QuickOpen::kIgnore) return false;
  for (const uint64_t offset : QuickOpenOffsets(extra.data(), extra.size())) {
    if (offset < file_size_ && block_start < file_size_ - offset && QuickOpenBlockCrashesLibrary(block_start + offset)) {
      return true;
    }
  }
  return false;
}

bool BlockChain::MainHeaderAtCrashesLibrary(const unsigned char* bytes, size_t available, uint64_t offset,
                                            QuickOpen quick_open) {
  if (available < 7) return false;
  VintReader fields(bytes + 4, available - 4);
  uint64_t header_size = 0;
  uint64_t type = 0;
  uint64_t flags = 0;
  uint64_t extra_size = 0;
  if (!fields.Read(&header_size) || header_size > kMaxHeaderSize50) return false;
  const uint64_t header_end = offset + 4 + fields.at() + header_size;
  if (!fields.Read(&type) || type != kBlockMain50 || !fields.Read(&flags) || (flags & kFlagExtraArea50) == 0 ||
      !fields.Read(&extra_size) || extra_size == 0 || extra_size > header_size || PastEnd(header_end, 0)) {
    return false;
  }
  return MainHeaderCrashesLibrary(offset, header_end, extra_size, quick_open);
}

// The library reads one block there, and may read headers it caches in
// that block's data: the whole block is searched, itself following no
// further quick-open offset (nor does the library).
bool BlockChain::QuickOpenBlockCrashesLibrary(uint64_t offset) {
  unsigned char start[4 + 3 * kMaxVintLength];
  const auto length = static_cast<size_t>(std::min<uint64_t>(sizeof start, file_size_ - offset));
  if (!ReadAt(offset, start, length)) return false;
  uint64_t end = offset + 1;
  VintReader fields(start + 4, length > 4 ? length - 4 : 0);
  uint64_t header_size = 0;
  if (length > 4 && fields.Read(&header_size) && header_size <= kMaxHeaderSize50) {
    const uint64_t header_end = offset + 4 + fields.at() + header_size;
    uint64_t type = 0;
    uint64_t flags = 0;
    uint64_t extra_size = 0;
    uint64_t data_size = 0;
    end = header_end;
    if (fields.Read(&type) && fields.Read(&flags) && (!(flags & kFlagExtraArea50) || fields.Read(&extra_size)) &&
        (flags & kFlagDataArea50) && fields.Read(&data_size) && data_size <= file_size_) {
      end = header_end + data_size;
    }
  }
  return FirstCrashIn(offset, std::min(end, file_size_), QuickOpen::kIgnore) != kNoOffset;
}

uint64_t BlockChain::FirstCrashIn(uint64_t from, uint64_t to, QuickOpen quick_open) {
  constexpr size_t kChunk = 64 * 1024;
  constexpr size_t kLead = 4 + 4 * kMaxVintLength;  // CRC, size, type, flags, extra size
  std::vector<unsigned char> chunk(kChunk + kLead);
  for (uint64_t start = from; start < to; start += kChunk) {
    const auto length = static_cast<size_t>(std::min<uint64_t>(chunk.size(), file_size_ - start));
    if (!ReadAt(start, chunk.data(), length)) return kNoOffset;
    const auto here = static_cast<size_t>(std::min<uint64_t>({kChunk, length, to - start}));
    for (size_t i = 0; i < here; ++i) {
      if (!Examine(1) || MainHeaderAtCrashesLibrary(chunk.data() + i, length - i, start + i, quick_open)) {
        return start + i;
      }
    }
  }
  return kNoOffset;
}

bool BlockChain::Examine(uint64_t bytes) {
  if (examine_budget_ < bytes) {
    examine_budget_ = 0;
    return false;
  }
  examine_budget_ -= bytes;
  return true;
}

void BlockChain::ScanForHazards(uint64_t from) {
  if (hazard_offset_ == kNoOffset) hazard_offset_ = FirstCrashIn(from, file_size_, QuickOpen::kFollow);
}

bool BlockChain::NextFile(FileBlock* block) {
  while (!ended_) {
    bool is_file = false;
    at_end_block_ = false;
    const bool read = layout_ == Layout::kRar15 ? ReadBlock15(block, &is_file) : ReadBlock50(block, &is_file);
    if (!read) {
      ended_ = true;
      // Past damage the library may search on where this reader stops.
      if (!at_end_block_) ScanForHazards(position_);
    }
    if (is_file) return true;
  }
  return false;
}

bool BlockChain::ReadBlock15(FileBlock* block, bool* is_file) {
  unsigned char head[kParsedHeadBytes];
  if (!ReadAt(position_, head, kBlockHead15)) return false;
  const unsigned type = head[2];
  const unsigned flags = Le16(head + 3);
  const size_t size = Le16(head + 5);
  at_end_block_ = type == kBlockEnd15;
  if (size < kBlockHead15 || type == kBlockEnd15) return false;
  const size_t parsed = std::min(size, sizeof head);
  if (!ReadAt(position_, head, parsed)) return false;

  uint64_t data_size = 0;
  const bool has_packed_data = type == kBlockFile15 || type == kBlockService15;
  if (has_packed_data) {
    if (size < kFileHead15) return false;
    data_size = Le32(head + kPackSizeAt15);
    if (flags & kFlagLarge15) {
      if (size < kLargeFileHead15) return false;
      data_size |= static_cast<uint64_t>(Le32(head + kHighPackSizeAt15)) << 32;
    }
  } else if (flags & kFlagLongBlock15) {
    if (size < kBlockHead15 + 4) return false;
    data_size = Le32(head + kPackSizeAt15);
  }
  const uint64_t data_offset = position_ + size;
  // Data past the end of the volume: the entry may still be read, the
  // chain behind it not.
  if (PastEnd(data_offset, data_size)) ended_ = true;

  if (type == kBlockFile15) {
    if (!HeaderIntact15(head, flags, size, &block->header_intact)) return false;
    *is_file = true;
    block->packed_size = data_size;
    block->data_crc = Le32(head + kDataCrcAt15);
    block->data_offset = data_offset;
    block->plain_stored = head[kMethodAt15] == kMethodStored15 && (flags & kFlagEncrypted15) == 0;
    block->split = (flags & kFlagSplit15) != 0;
  }
  position_ = data_offset + data_size;
  return true;
}

bool BlockChain::HeaderIntact15(const unsigned char* head, unsigned flags, size_t size, bool* intact) {
  const uint16_t stored = Le16(head);
  uint32_t crc = 0;
  if (!Crc32Of(position_ + 2, size - 2, &crc)) return false;
  *intact = (crc & 0xFFFF) == stored;
  // A RAR 1.5 or 2.x comment kept inside the header lies outside its check.
  const size_t name_end = ((flags & kFlagLarge15) ? kLargeFileHead15 : kFileHead15) + Le16(head + kNameSizeAt15);
  if (!*intact && (flags & kFlagInHeaderComment15) && name_end <= size) {
    if (!Crc32Of(position_ + 2, name_end - 2, &crc)) return false;
    *intact = (crc & 0xFFFF) == stored;
  }
  return true;
}

bool BlockChain::ReadBlock50(FileBlock* block, bool* is_file) {
  unsigned char start[4 + kMaxVintLength];
  if (PastEnd(position_, 0)) return false;
  const size_t start_length = static_cast<size_t>(std::min<uint64_t>(sizeof start, file_size_ - position_));
  if (start_length < 5 || !ReadAt(position_, start, start_length)) return false;
  VintReader size_reader(start + 4, start_length - 4);
  uint64_t header_size = 0;
  if (!size_reader.Read(&header_size) || header_size == 0 || header_size > kMaxHeaderSize50) return false;
  const uint64_t header_offset = position_ + 4 + size_reader.at();
  if (PastEnd(header_offset, header_size)) return false;

  unsigned char head[kParsedHeadBytes];
  const size_t parsed = static_cast<size_t>(std::min<uint64_t>(header_size, sizeof head));
  if (!ReadAt(header_offset, head, parsed)) return false;
  VintReader fields(head, parsed);
  uint64_t type = 0;
  uint64_t flags = 0;
  uint64_t extra_size = 0;
  uint64_t data_size = 0;
  if (!fields.Read(&type) || !fields.Read(&flags)) return false;
  if ((flags & kFlagExtraArea50) && !fields.Read(&extra_size)) return false;
  if ((flags & kFlagDataArea50) && !fields.Read(&data_size)) return false;
  // Behind an encryption header every header is encrypted. An end header
  // ends the volume once a main header began it; before one, the library
  // passes over it in its search for the main header, and so does the chain.
  if (type == kBlockEncryption50) {
    at_end_block_ = true;  // nor can the library read on without the password
    return false;
  }
  if (type == kBlockEnd50 && first_main_offset_ != kNoOffset) {
    at_end_block_ = true;
    return false;
  }
  const uint64_t data_offset = header_offset + header_size;
  if (PastEnd(data_offset, data_size)) ended_ = true;
  if (type == kBlockMain50 && first_main_offset_ == kNoOffset) first_main_offset_ = position_;
  if (type == kBlockMain50 && extra_size > 0 && hazard_offset_ == kNoOffset &&
      MainHeaderCrashesLibrary(position_, data_offset, extra_size, QuickOpen::kFollow)) {
    hazard_offset_ = position_;
  }

  if (type == kBlockFile50) {
    uint64_t file_flags = 0;
    uint64_t unused = 0;
    uint32_t data_crc = 0;
    if (!fields.Read(&file_flags) || !fields.Read(&unused) || !fields.Read(&unused)) return false;
    if ((file_flags & kFileFlagTime50) && !fields.Skip(4)) return false;
    if ((file_flags & kFileFlagCrc50) && !fields.Read32(&data_crc)) return false;
    uint32_t crc = 0;
    if (!Crc32Of(position_ + 4, size_reader.at() + header_size, &crc)) return false;
    *is_file = true;
    block->packed_size = data_size;
    block->data_crc = data_crc;
    block->data_offset = data_offset;
    block->header_intact = crc == Le32(start);
    block->plain_stored = false;
    block->split = (flags & kFlagSplit50) != 0;
  }
  position_ = data_offset + data_size;
  return true;
}

}  // namespace kestrel::rar
