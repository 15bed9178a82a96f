#include "zip/zip_raw_entry_data.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "zip/zip_record_fields.h"
#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

constexpr unsigned long kMethodStored = 0;
constexpr int kRawDeflateWindowBits = -15;  // deflate without a zlib wrapper
constexpr size_t kInputBufferSize = 64 * 1024;

class RawEntryData final : public EntryData {
 public:
  RawEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info)
      : file_(file),
        stored_(info.compression_method == kMethodStored),
        compressed_left_(place.compressed_size),
        uncompressed_left_(place.uncompressed_size),
        expected_crc_(info.crc) {}
  ~RawEntryData() override {
    if (inflating_) inflateEnd(&stream_);
  }

  int Start() {
    if (stored_) return ZIP_STATUS_OK;
    input_.resize(kInputBufferSize);
    const int status = inflateInit2(&stream_, kRawDeflateWindowBits);
    if (status == Z_MEM_ERROR) return ZIP_STATUS_NO_MEMORY;
    if (status != Z_OK) return ZIP_STATUS_DATA_ERROR;
    inflating_ = true;
    return ZIP_STATUS_OK;
  }

  int Read(char* out, unsigned capacity) override {
    const unsigned wanted = static_cast<unsigned>(std::min<uint64_t>(capacity, uncompressed_left_));
    if (wanted == 0) return 0;
    const int produced = stored_ ? Copy(out, wanted) : Inflate(out, wanted);
    if (produced <= 0) return produced;
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(produced));
    uncompressed_left_ -= static_cast<unsigned>(produced);
    all_out_ = uncompressed_left_ == 0;
    return produced;
  }

  int Close() override { return all_out_ && crc_ != expected_crc_ ? ZIP_STATUS_CRC_ERROR : ZIP_STATUS_OK; }

 private:
  // Bytes that the recorded compressed size promises but the file lacks
  // make a short read of the archive.
  int Copy(char* out, unsigned wanted) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(wanted, compressed_left_));
    if (count == 0) return 0;
    if (file_.Read(out, count) != count) return ZIP_STATUS_IO_ERROR;
    compressed_left_ -= count;
    return static_cast<int>(count);
  }

  bool Refill() {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(input_.size(), compressed_left_));
    if (file_.Read(input_.data(), count) != count) return false;
    compressed_left_ -= count;
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(count);
    return true;
  }

  // The stream ends at its end mark, or where the compressed bytes run out
  // before it (the copy then finds the entry cut short).
  int Inflate(char* out, unsigned wanted) {
    if (stream_ended_) return 0;
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = wanted;
    while (stream_.avail_out > 0) {
      if (stream_.avail_in == 0 && compressed_left_ > 0 && !Refill()) return ZIP_STATUS_IO_ERROR;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END || status == Z_BUF_ERROR) {
        stream_ended_ = true;
        break;
      }
      if (status == Z_MEM_ERROR) return ZIP_STATUS_NO_MEMORY;
      if (status != Z_OK) return ZIP_STATUS_DATA_ERROR;
    }
    return static_cast<int>(wanted - stream_.avail_out);
  }

  ZipArchiveFile& file_;
  const bool stored_;
  uint64_t compressed_left_;
  uint64_t uncompressed_left_;
  const uLong expected_crc_;
  uLong crc_ = crc32(0L, Z_NULL, 0);
  bool all_out_ = false;
  z_stream stream_{};
  bool inflating_ = false;
  bool stream_ended_ = false;
  std::vector<Bytef> input_;
};

}  // namespace

int FindEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info,
                  uint64_t* data_offset) {
  uint8_t header[kLocalHeaderSize];
  if (!file.ReadAt(place.local_header_offset, header, sizeof header)) return ZIP_STATUS_IO_ERROR;
  if (Field32(header) != kLocalHeaderSignature || Field16(header + kLocalMethodAt) != info.compression_method) {
    return ZIP_STATUS_BAD_ZIP;
  }
  *data_offset = place.local_header_offset + kLocalHeaderSize + Field16(header + kLocalNameLengthAt) +
                 Field16(header + kLocalExtraLengthAt);
  return file.SeekTo(*data_offset) ? ZIP_STATUS_OK : ZIP_STATUS_IO_ERROR;
}

int OpenRawEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info,
                     std::unique_ptr<EntryData>* data) {
  uint64_t data_offset = 0;
  int status = FindEntryData(file, place, info, &data_offset);
  if (status != ZIP_STATUS_OK) return status;
  auto raw = std::make_unique<RawEntryData>(file, place, info);
  status = raw->Start();
  if (status == ZIP_STATUS_OK) *data = std::move(raw);
  return status;
}

}  // namespace kestrel::zip
