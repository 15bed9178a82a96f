#include "zip/zip_method_entry_data.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "codec/stream_decoder.h"
#include "zip/zip_raw_entry_data.h"
#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

constexpr unsigned long kMethodBzip2 = 12;
constexpr unsigned long kMethodLzma = 14;
constexpr unsigned long kMethodZstd = 93;
constexpr unsigned long kMethodXz = 95;
constexpr size_t kInputBufferSize = 64 * 1024;

std::unique_ptr<codec::StreamDecoder> MakeDecoder(unsigned long method, uint64_t uncompressed_size) {
  switch (method) {
    case kMethodBzip2: return codec::MakeBzip2Decoder();
    // The recorded size ends the data, whether the end marker that the
    // flag word's bit 1 announces is there or not.
    case kMethodLzma: return codec::MakeZipLzmaDecoder(uncompressed_size);
    case kMethodZstd: return codec::MakeZstdDecoder();
    case kMethodXz: return codec::MakeXzDecoder();
    default: return nullptr;
  }
}

class MethodEntryData final : public EntryData {
 public:
  MethodEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info,
                  std::unique_ptr<codec::StreamDecoder> decoder)
      : file_(file),
        decoder_(std::move(decoder)),
        compressed_left_(place.compressed_size),
        uncompressed_left_(place.uncompressed_size),
        expected_crc_(info.crc),
        concatenates_(info.compression_method != kMethodLzma),
        input_(kInputBufferSize) {}

  int Read(char* out, unsigned capacity) override {
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(capacity, uncompressed_left_));
    if (wanted == 0 || ended_) return 0;
    size_t produced = 0;
    const int status = Decode(reinterpret_cast<unsigned char*>(out), wanted, &produced);
    if (status != ZIP_STATUS_OK) return status;
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(produced));
    uncompressed_left_ -= produced;
    all_out_ = uncompressed_left_ == 0;
    return static_cast<int>(produced);
  }

  int Close() override { return all_out_ && crc_ != expected_crc_ ? ZIP_STATUS_CRC_ERROR : ZIP_STATUS_OK; }

 private:
  bool Refill() {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(input_.size(), compressed_left_));
    if (file_.Read(input_.data(), count) != count) return false;
    compressed_left_ -= count;
    input_at_ = 0;
    input_end_ = count;
    return true;
  }

  bool PackedBytesLeft() const { return input_at_ < input_end_ || compressed_left_ > 0; }

  // Fills out with up to wanted bytes. The data ends where its stream ends,
  // or where the packed bytes run out before that; the copy then finds an
  // entry that came out short. The bzip2, zstd and xz formats let streams
  // follow one another, as their tools write them when input is joined, so
  // a stream that ends short of the recorded size may have a successor.
  int Decode(unsigned char* out, size_t wanted, size_t* produced) {
    while (*produced < wanted) {
      if (input_at_ == input_end_ && compressed_left_ > 0 && !Refill()) return ZIP_STATUS_IO_ERROR;
      const codec::DecodeStep step = decoder_->Decode(input_.data() + input_at_, input_end_ - input_at_,
                                                      out + *produced, wanted - *produced);
      input_at_ += step.consumed;
      *produced += step.produced;
      switch (step.status) {
        case codec::DecodeStatus::kMore:
          if (step.consumed == 0 && step.produced == 0) {
            if (PackedBytesLeft()) return ZIP_STATUS_DATA_ERROR;  // a decoder stuck on its input
            ended_ = true;
            return ZIP_STATUS_OK;
          }
          break;
        case codec::DecodeStatus::kEnd:
          if (*produced == uncompressed_left_ || !concatenates_ || !PackedBytesLeft() || !decoder_->Reset()) {
            ended_ = true;
            return ZIP_STATUS_OK;
          }
          break;
        // A stream that asks for more memory than the decoder's ceiling is
        // damaged data, never an allocation.
        case codec::DecodeStatus::kDataError:
        case codec::DecodeStatus::kMemoryLimit: return ZIP_STATUS_DATA_ERROR;
      }
    }
    return ZIP_STATUS_OK;
  }

  ZipArchiveFile& file_;
  std::unique_ptr<codec::StreamDecoder> decoder_;
  uint64_t compressed_left_;
  uint64_t uncompressed_left_;
  const uLong expected_crc_;
  const bool concatenates_;
  uLong crc_ = crc32(0L, Z_NULL, 0);
  bool all_out_ = false;
  bool ended_ = false;
  std::vector<unsigned char> input_;
  size_t input_at_ = 0;
  size_t input_end_ = 0;
};

}  // namespace

bool IsSharedDecoderMethod(unsigned long method) {
  return method == kMethodBzip2 || method == kMethodLzma || method == kMethodZstd || method == kMethodXz;
}

int OpenMethodEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info,
                        std::unique_ptr<EntryData>* data) {
  uint64_t data_offset = 0;
  const int status = FindEntryData(file, place, info, &data_offset);
  if (status != ZIP_STATUS_OK) return status;
  std::unique_ptr<codec::StreamDecoder> decoder = MakeDecoder(info.compression_method, place.uncompressed_size);
  if (decoder == nullptr) return ZIP_STATUS_NO_MEMORY;
  *data = std::make_unique<MethodEntryData>(file, place, info, std::move(decoder));
  return ZIP_STATUS_OK;
}

}  // namespace kestrel::zip
