#include "cab/cabinet_records.h"

#include <cstdio>
#include <cstring>

#include "cab/cabinet_header_layout.h"
#include "platform/file_stream.h"

namespace kestrel::cab {
namespace {

constexpr uint16_t kFlagPreviousCabinet = 0x0001;
constexpr uint16_t kFlagNextCabinet = 0x0002;
constexpr uint16_t kFlagReservePresent = 0x0004;
constexpr size_t kFolderFixedSize = 8;
constexpr int64_t kSkipRatherThanSeek = 4096;

// Little-endian fields from a stdio stream; any short read is a failure.
class RecordStream {
 public:
  // file: just opened, at its first byte.
  RecordStream(std::FILE* file, int64_t start) : file_(file), start_(start) {}

  bool Bytes(void* out, size_t count) {
    const size_t got = std::fread(out, 1, count, file_);
    position_ += static_cast<int64_t>(got);
    return got == count;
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
  // Read rather than seek: stdio seeks past the end without complaint.
  bool Skip(size_t count) {
    const int64_t got = platform::DiscardBytes(file_, static_cast<int64_t>(count));
    position_ += got;
    return got == static_cast<int64_t>(count);
  }
  // The position is kept here: asking stdio for it, and a seek, each cost a
  // system call, and the records mostly follow one another.
  bool SeekTo(uint32_t offset) {
    const int64_t target = start_ + offset;
    // Past the end a skip falls short where a seek goes: then seek.
    if (target >= position_ && target - position_ <= kSkipRatherThanSeek &&
        Skip(static_cast<size_t>(target - position_))) {
      return true;
    }
    if (!platform::SeekFile(file_, target, SEEK_SET)) return false;
    position_ = target;
    return true;
  }
  // A terminated string of at most capacity bytes with its terminator.
  bool String(std::string* out, size_t capacity) {
    out->clear();
    for (size_t i = 0; i < capacity; ++i) {
      const int c = std::fgetc(file_);
      if (c == EOF) return false;
      ++position_;
      if (c == '\0') return true;
      out->push_back(static_cast<char>(c));
    }
    return false;
  }

 private:
  std::FILE* file_;
  int64_t start_;         // where the cabinet begins in the file
  int64_t position_ = 0;  // the stream's
};

bool ReadHeader(RecordStream& in, CabinetRecords* records, uint32_t* files_offset, uint16_t* file_count,
                uint8_t* folder_reserve) {
  char signature[sizeof kCabinetSignature];
  if (!in.Bytes(signature, sizeof signature) ||
      std::memcmp(signature, kCabinetSignature, sizeof kCabinetSignature) != 0) {
    return false;
  }
  uint8_t fixed[kFixedHeaderSize];
  if (!in.Bytes(fixed + sizeof kCabinetSignature, kFixedHeaderSize - sizeof kCabinetSignature)) return false;
  auto u16_at = [&fixed](size_t offset) { return static_cast<uint16_t>(fixed[offset] | (fixed[offset + 1] << 8)); };
  *files_offset = static_cast<uint32_t>(u16_at(kFilesOffsetAt)) |
                  (static_cast<uint32_t>(u16_at(kFilesOffsetAt + 2)) << 16);
  records->folder_count = u16_at(kFolderCountAt);
  *file_count = u16_at(kFileCountAt);
  const uint16_t flags = u16_at(kFlagsAt);

  *folder_reserve = 0;
  if (flags & kFlagReservePresent) {
    uint16_t header_reserve = 0;
    uint8_t data_reserve = 0;
    if (!in.U16(&header_reserve) || !in.U8(folder_reserve) || !in.U8(&data_reserve)) return false;
    if (!in.Skip(header_reserve)) return false;
  }
  std::string unused;
  if (flags & kFlagPreviousCabinet) {
    if (!in.String(&unused, kCabinetStringCapacity) || !in.String(&unused, kCabinetStringCapacity)) {
      return false;
    }
  }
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
  for (uint16_t i = 0; i < count; ++i) {
    if (!in.Skip(kFolderFixedSize + reserve)) return false;
  }
  return true;
}

bool ReadFiles(RecordStream& in, uint16_t count, std::vector<CabinetFileRecord>* files) {
  files->resize(count);
  for (CabinetFileRecord& file : *files) {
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

bool ReadCabinetRecords(const char* path, CabinetRecords* records, int64_t start) {
  platform::FileHandle file(platform::OpenFileForReading(path));
  if (!file) return false;
  RecordStream in(file.get(), start);
  if (!in.SeekTo(0)) return false;
  uint32_t files_offset = 0;
  uint16_t file_count = 0;
  uint8_t folder_reserve = 0;
  *records = CabinetRecords{};
  return ReadHeader(in, records, &files_offset, &file_count, &folder_reserve) &&
         ReadFolders(in, records->folder_count, folder_reserve) && in.SeekTo(files_offset) &&
         ReadFiles(in, file_count, &records->files);
}

}  // namespace kestrel::cab
