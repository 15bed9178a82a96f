// GNU sparse files in the tar branch: the old form (a 'S' header whose map
// continues in extension headers) and the pax forms 0.0 and 0.1 (the map
// in the extended records) and 1.0 (the map in front of the data). The
// entry's size becomes the real size; its data, the regions the map names.
#include <utility>

#include "tar/archive_reader.h"
#include "tar/numeric_field.h"
#include "tar/tar_exception.h"
#include "tar/tar_header.h"

namespace kestrel::tar {
namespace {

// The old form: four slots in the header, 21 in each extension header.
constexpr size_t kHeaderSlotsOffset = 386;
constexpr int kHeaderSlotCount = 4;
constexpr size_t kHeaderExtendedFlag = 482;
constexpr size_t kRealSizeOffset = 483;
constexpr size_t kRealSizeSize = 12;
constexpr int kExtensionSlotCount = 21;
constexpr size_t kExtensionExtendedFlag = 504;

bool ParseDecimalValue(const std::string& text, int64_t* value) {
  return ParseDecimal(text.data(), text.size(), value);
}

}  // namespace

void CArchiveReader::MakeSparse(CEntryStatus& entry, std::vector<SparseChunk> chunks, int64_t real_size,
                                int64_t stored_size) {
  auto map = std::make_shared<SparseMap>();
  map->chunks = std::move(chunks);
  map->storedSize = stored_size;
  if (real_size >= kMaxTarEntrySize || !IsSoundSparseMap(*map, real_size)) {
    RejectHeader("malformed sparse map", TARERR_HEADER_CHECK);
  }
  entry.size = real_size;
  entry.sparse = std::move(map);
}

void CArchiveReader::ReadOldGnuSparseMap(const unsigned char* header, CEntryStatus& entry) {
  std::vector<SparseChunk> chunks;
  int64_t real_size = 0;
  int slots = ReadGnuSparseSlots(header + kHeaderSlotsOffset, kHeaderSlotCount, &chunks);
  if (slots < 0 || !ParseTarNumber(header + kRealSizeOffset, kRealSizeSize, &real_size)) {
    RejectHeader("malformed sparse map", TARERR_HEADER_CHECK);
  }
  // Every block that goes on to another is full, so the chain is no longer
  // than the most regions a map may have.
  bool extended = header[kHeaderExtendedFlag] != 0;
  int capacity = kHeaderSlotCount;
  while (extended) {
    if (slots != capacity || chunks.size() > kMaxSparseChunks) RejectHeader("malformed sparse map", TARERR_HEADER_CHECK);
    capacity = kExtensionSlotCount;
    unsigned char block[kTarBlockSize];
    if (ReadStream(block, static_cast<int>(kTarBlockSize)) != static_cast<int>(kTarBlockSize)) {
      throw CTar32Exception("can't read tar header(sparse)", TARERR_HEADER_READ);
    }
    slots = ReadGnuSparseSlots(block, kExtensionSlotCount, &chunks);
    if (slots < 0) RejectHeader("malformed sparse map", TARERR_HEADER_CHECK);
    extended = block[kExtensionExtendedFlag] != 0;
  }
  MakeSparse(entry, std::move(chunks), real_size, entry.size);
}

void CArchiveReader::ApplyPaxSparse(const PaxSparseValues& sparse, CEntryStatus& entry) {
  int64_t real_size = 0;
  if (sparse.major || sparse.minor) {
    const std::string* size = sparse.realsize ? &*sparse.realsize : sparse.size ? &*sparse.size : nullptr;
    if (sparse.major != "1" || sparse.minor != "0" || size == nullptr || !ParseDecimalValue(*size, &real_size)) {
      RejectHeader("malformed sparse map", TARERR_HEADER_CHECK);
    }
    ReadSparseMapInData(entry, real_size);
    return;
  }
  std::vector<SparseChunk> chunks;
  int64_t count = 0;
  bool listed = true;
  if (sparse.map) {
    listed = ParseSparseMapList(*sparse.map, &chunks);
  } else {
    chunks = sparse.regions;
    listed = !sparse.regionsMalformed && (chunks.empty() || chunks.back().length >= 0);
  }
  if (!listed || !sparse.size || !ParseDecimalValue(*sparse.size, &real_size) ||
      (sparse.numblocks &&
       (!ParseDecimalValue(*sparse.numblocks, &count) || count != static_cast<int64_t>(chunks.size())))) {
    RejectHeader("malformed sparse map", TARERR_HEADER_CHECK);
  }
  MakeSparse(entry, std::move(chunks), real_size, entry.size);
}

void CArchiveReader::ReadSparseMapInData(CEntryStatus& entry, int64_t real_size) {
  SparseMapText text;
  int64_t lead = 0;
  SparseMapText::State state = SparseMapText::State::kMore;
  while (state == SparseMapText::State::kMore) {
    if (lead + static_cast<int64_t>(kTarBlockSize) > entry.size) {
      RejectHeader("malformed sparse map", TARERR_HEADER_CHECK);
    }
    char block[kTarBlockSize];
    if (ReadStream(block, static_cast<int>(kTarBlockSize)) != static_cast<int>(kTarBlockSize)) {
      throw CTar32Exception("can't read tar header(sparse)", TARERR_HEADER_READ);
    }
    lead += static_cast<int64_t>(kTarBlockSize);
    state = text.Feed(block, kTarBlockSize);
  }
  if (state == SparseMapText::State::kMalformed) RejectHeader("malformed sparse map", TARERR_HEADER_CHECK);
  entry.dataLead = lead;
  MakeSparse(entry, text.TakeChunks(), real_size, entry.size - lead);
}

}  // namespace kestrel::tar
