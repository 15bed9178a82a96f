/*
 * Reads an entry's sizes and local header offset from its own central record. ReadZip64Place reads
 * the fixed part, and SameRecord checks it against minizip's info. It then reads the extra field
 * following the name and requires it to match minizip's copy. ApplyZip64Field then uses
 * Zip64Values to replace each 32-bit value equal to the marker with the next 8 bytes of the ZIP64
 * field.
 */
#include "zip/zip64_central_record.h"

#include <cstring>
#include <vector>

#include "zip/zip_extra_field.h"
#include "zip/zip_record_fields.h"
#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

// Takes the next 8 bytes of the field for a value that holds the marker.
class Zip64Values {
 public:
  Zip64Values(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Consumes field bytes only for marker values, so call order matters. For example, with
  // uncompressed size and offset as markers, the first 8 bytes go to the size and the next 8 to
  // the offset.
  bool Resolve(uint32_t recorded, uint64_t* value) {
    if (recorded != kZip64Marker) {
      *value = recorded;
      return true;
    }
    // at_ never passes size_, so the subtraction cannot wrap. Without a field, size_ is 0 and any
    // marker fails.
    if (size_ - at_ < sizeof(uint64_t)) return false;
    *value = Field64(data_ + at_);
    at_ += sizeof(uint64_t);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The fixed part of the record agrees with what minizip reported of it.
bool SameRecord(const uint8_t* record, const unz_file_info64& info) {
  return Field32(record) == kCentralRecordSignature && Field16(record + kCentralFlagAt) == info.flag &&
         Field16(record + kCentralMethodAt) == info.compression_method &&
         Field32(record + kCentralCrcAt) == info.crc &&
         Field16(record + kCentralNameLengthAt) == info.size_filename &&
         Field16(record + kCentralExtraLengthAt) == info.size_file_extra &&
         Field16(record + kCentralCommentLengthAt) == info.size_file_comment;
}

}  // namespace

bool HasZip64Field(const uint8_t* extra, size_t size) {
  size_t data_size = 0;
  return FindExtraField(extra, size, kZip64FieldId, &data_size) != nullptr;
}

bool ApplyZip64Field(uint32_t uncompressed_size, uint32_t compressed_size, uint32_t local_header_offset,
                     const uint8_t* extra, size_t size, ZipEntryPlace* place) {
  size_t data_size = 0;
  const uint8_t* data = FindExtraField(extra, size, kZip64FieldId, &data_size);
  Zip64Values values(data, data != nullptr ? data_size : 0);
  // Evaluation stops at the first failure; values resolved before it are already written into
  // place.
  return values.Resolve(uncompressed_size, &place->uncompressed_size) &&
         values.Resolve(compressed_size, &place->compressed_size) &&
         values.Resolve(local_header_offset, &place->local_header_offset);
}

int ReadZip64Place(ZipArchiveFile& file, uint64_t record_offset, const unz_file_info64& info, const uint8_t* extra,
                   ZipEntryPlace* place) {
  uint8_t record[kCentralRecordSize];
  if (!file.ReadAt(record_offset, record, sizeof record)) return ZIP_STATUS_IO_ERROR;
  if (!SameRecord(record, info)) return ZIP_STATUS_BAD_ZIP;
  const size_t extra_size = info.size_file_extra;
  std::vector<uint8_t> own_extra(extra_size);
  if (!file.ReadAt(record_offset + kCentralRecordSize + info.size_filename, own_extra.data(), extra_size)) {
    return ZIP_STATUS_IO_ERROR;
  }
  // The comparison is skipped for an empty extra field.
  if (extra_size > 0 && std::memcmp(own_extra.data(), extra, extra_size) != 0) return ZIP_STATUS_BAD_ZIP;
  // The field is applied from the bytes read here, which were just checked against minizip's copy.
  const bool applied = ApplyZip64Field(Field32(record + kCentralUncompressedAt), Field32(record + kCentralCompressedAt),
                                       Field32(record + kCentralOffsetAt), own_extra.data(), extra_size, place);
  return applied ? ZIP_STATUS_OK : ZIP_STATUS_BAD_ZIP;
}

}  // namespace kestrel::zip
