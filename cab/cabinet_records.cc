/*
 * Reads a cabinet's header, folder and file records through the cabinet file layer, without the
 * library. ReadCabinetRecords runs ReadHeader, ReadFolders, a seek to the files offset and
 * ReadFiles in that order on one RecordStream, whose position carries between steps; the first
 * short read stops the chain, and the opened file is closed either way.
 */
#include "cab/cabinet_records.h"

#include <algorithm>
#include <cstring>

#include "cab/cabinet_header_layout.h"

namespace kestrel::cab {
namespace {

constexpr uint16_t kFlagPreviousCabinet = 0x0001;
constexpr uint16_t kFlagNextCabinet = 0x0002;
constexpr uint16_t kFlagReservePresent = 0x0004;
constexpr size_t kFolderFixedSize = 8;

// Little-endian fields read through the cabinet file layer; any short read
// is a failure.
class RecordStream {
 public:
  // file: just opened, at the cabinet's first byte.
  RecordStream(mspack_system& files, mspack_file* file) : files_(files), file_(file) {}

  // Succeeds only when the layer returns exactly count bytes; a short read and an error return
  // both fail.
  bool Bytes(void* out, size_t count) {
    return files_.read(file_, out, static_cast<int>(count)) == static_cast<int>(count);
  }
  bool U8(uint8_t* value) { return Bytes(value, 1); }
  bool U16(uint16_t* value) {
    uint8_t b[2];
    if (!Bytes(b, sizeof b)) return false;
    *value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool U32(uint32_t* value) {
    uint8_t b[4];
    if (!Bytes(b, sizeof b)) return false;
    *value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
             (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  // Read rather than seek: a seek goes past the end without complaint.
  bool Skip(size_t count) {
    char discard[512];
    // step is set in the body before the header subtracts it, so 1300 bytes go as 512, 512 and
    // 276.
    for (size_t step = 0; count > 0; count -= step) {
      step = std::min(count, sizeof discard);
      if (!Bytes(discard, step)) return false;
    }
    return true;
  }
  bool SeekTo(uint32_t offset) { return files_.seek(file_, static_cast<off_t>(offset), MSPACK_SYS_SEEK_START) == 0; }
  // A terminated string of at most capacity bytes with its terminator.
  bool String(std::string* out, size_t capacity) {
    out->clear();
    // With no terminator within capacity bytes this fails, leaving out holding the bytes read so
    // far.
    for (size_t i = 0; i < capacity; ++i) {
      char c = 0;
      if (!Bytes(&c, 1)) return false;
      if (c == '\0') return true;
      out->push_back(c);
    }
    return false;
  }

 private:
  mspack_system& files_;
  mspack_file* file_;
};

bool ReadHeader(RecordStream& in, CabinetRecords* records, uint32_t* files_offset, uint16_t* file_count,
                uint8_t* folder_reserve) {
  // The signature is checked before the rest is read, so a non-cabinet costs one four-byte read.
  char signature[sizeof kCabinetSignature];
  if (!in.Bytes(signature, sizeof signature) ||
      std::memcmp(signature, kCabinetSignature, sizeof kCabinetSignature) != 0) {
    return false;
  }
  uint8_t fixed[kFixedHeaderSize];
  // The other 32 bytes land at their header offsets, so the layout constants index fixed directly;
  // its first four bytes are never read.
  if (!in.Bytes(fixed + sizeof kCabinetSignature, kFixedHeaderSize - sizeof kCabinetSignature)) return false;
  auto u16_at = [&fixed](size_t offset) { return static_cast<uint16_t>(fixed[offset] | (fixed[offset + 1] << 8)); };
  *files_offset = static_cast<uint32_t>(u16_at(kFilesOffsetAt)) |
                  (static_cast<uint32_t>(u16_at(kFilesOffsetAt + 2)) << 16);
  records->folder_count = u16_at(kFolderCountAt);
  *file_count = u16_at(kFileCountAt);
  const uint16_t flags = u16_at(kFlagsAt);

  *folder_reserve = 0;
  // With the reserve flag, four more bytes follow the fixed header: the header's reserve size,
  // then the per-folder and per-data-block sizes; only the per-folder size is kept, and the
  // header's reserve is read past.
  if (flags & kFlagReservePresent) {
    uint16_t header_reserve = 0;
    uint8_t data_reserve = 0;
    if (!in.U16(&header_reserve) || !in.U8(folder_reserve) || !in.U8(&data_reserve)) return false;
    if (!in.Skip(header_reserve)) return false;
  }
  std::string unused;
  // The previous cabinet's two strings are read only to move past them.
  if (flags & kFlagPreviousCabinet) {
    if (!in.String(&unused, kCabinetStringCapacity) || !in.String(&unused, kCabinetStringCapacity)) {
      return false;
    }
  }
  // The next cabinet's name is kept; its second string is dropped.
  records->has_next_cabinet = (flags & kFlagNextCabinet) != 0;
  if (records->has_next_cabinet) {
    if (!in.String(&records->next_cabinet_name, kCabinetStringCapacity) ||
        !in.String(&unused, kCabinetStringCapacity)) {
      return false;
    }
  }
  return true;
}

// Only their presence matters here: the files refer to folders by number.
bool ReadFolders(RecordStream& in, uint16_t count, uint8_t reserve) {
  // Each folder takes 8 bytes plus the reserve: with reserve 4 and 3 folders, 36 bytes.
  for (uint16_t i = 0; i < count; ++i) {
    if (!in.Skip(kFolderFixedSize + reserve)) return false;
  }
  return true;
}

bool ReadFiles(RecordStream& in, uint16_t count, std::vector<CabinetFileRecord>* files) {
  files->resize(count);
  for (CabinetFileRecord& file : *files) {
    // Read only to keep the stream at the next field, then dropped.
    uint16_t date = 0, time = 0, attributes = 0;
    if (!in.U32(&file.length) || !in.U32(&file.folder_offset) || !in.U16(&file.folder_index) ||
        !in.U16(&date) || !in.U16(&time) || !in.U16(&attributes) ||
        !in.String(&file.name, kCabinetStringCapacity)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadCabinetRecords(mspack_system& files, const char* path, CabinetRecords* records) {
  mspack_file* file = files.open(&files, path, MSPACK_SYS_OPEN_READ);
  if (file == nullptr) return false;
  RecordStream in(files, file);
  uint32_t files_offset = 0;
  uint16_t file_count = 0;
  uint8_t folder_reserve = 0;
  *records = CabinetRecords{};
  // The seek passes whatever lies between the folders and the files offset; the header's file
  // count sets how many file records are read.
  const bool read = ReadHeader(in, records, &files_offset, &file_count, &folder_reserve) &&
                    ReadFolders(in, records->folder_count, folder_reserve) && in.SeekTo(files_offset) &&
                    ReadFiles(in, file_count, &records->files);
  files.close(file);
  return read;
}

}  // namespace kestrel::cab
