#include "rar/rar_library_hazards.h"

#include <cstdint>

#include "rar/rar_fields.h"

namespace kestrel::rar {
namespace {

constexpr uint64_t kRecordLocator = 1;
constexpr uint64_t kLocatorHasQuickOpen = 0x0001;
constexpr uint64_t kRecordMetadata = 2;
constexpr uint64_t kMetadataHasName = 0x0001;

// Calls visit(fields) with a reader at the start of each record, bounded by
// the area's end, until visit returns true. A record that runs past the
// area ends the look: what cannot be parsed here is the library's to
// refuse. The library reads a record's fields from its start on, and reads
// on past a record that its size ends sooner into the bytes behind it, up
// to the area's end; a field missing there, or cut short by it, reads as 0.
template <typename Visit>
bool AnyRecord(const unsigned char* extra, size_t size, Visit visit) {
  VintReader area(extra, size);
  uint64_t record_size = 0;
  while (area.Read(&record_size)) {
    const size_t record_at = area.at();
    if (record_size == 0 || record_size > size - record_at) return false;
    VintReader fields(extra + record_at, size - record_at);
    if (visit(fields)) return true;
    if (!area.Skip(static_cast<size_t>(record_size))) return false;
  }
  return false;
}

}  // namespace

// Records: size (of type and data), type, data.
bool MainExtraAreaCrashesLibrary(const unsigned char* extra, size_t size) {
  return AnyRecord(extra, size, [](VintReader& fields) {
    uint64_t type = 0;
    uint64_t flags = 0;
    uint64_t name_length = 0;
    return fields.Read(&type) && type == kRecordMetadata && fields.Read(&flags) && (flags & kMetadataHasName) &&
           (!fields.Read(&name_length) || name_length == 0);
  });
}

std::vector<uint64_t> QuickOpenOffsets(const unsigned char* extra, size_t size) {
  std::vector<uint64_t> offsets;
  AnyRecord(extra, size, [&offsets](VintReader& fields) {
    uint64_t type = 0;
    uint64_t flags = 0;
    uint64_t offset = 0;
    if (fields.Read(&type) && type == kRecordLocator && fields.Read(&flags) && (flags & kLocatorHasQuickOpen) &&
        fields.Read(&offset)) {
      offsets.push_back(offset);
    }
    return false;
  });
  return offsets;
}

}  // namespace kestrel::rar
