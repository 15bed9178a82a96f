#include "zip/zip_raw_entry_data.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "zip/zip_record_fields.h"
#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

constexpr unsigned long kMethodStored = 0;
constexpr size_t kInputBufferSize = 64 * 1024;

// Where an entry's compressed bytes come from.
class PackedBytes {
 public:
  virtual ~PackedBytes() = default;
  // Up to count bytes into out: the count, 0 when no more come, or a
  // negative ZIP status.
  virtual int Read(uint8_t* out, size_t count) = 0;
  // Back to the first byte; false when that fails.
  virtual bool Rewind() = 0;
  // Ends the reading: a ZIP status.
  virtual int Close() { return ZIP_STATUS_OK; }
};

// Our own reader: bytes the recorded compressed size promises but the file
// lacks make a short read of the archive.
class ArchiveFileBytes final : public PackedBytes {
 public:
  ArchiveFileBytes(ZipArchiveFile& file, uint64_t data_offset) : file_(file), data_offset_(data_offset) {}
  int Read(uint8_t* out, size_t count) override {
    return file_.Read(out, count) == count ? static_cast<int>(count) : ZIP_STATUS_IO_ERROR;
  }
  bool Rewind() override { return file_.SeekTo(data_offset_); }

 private:
  ZipArchiveFile& file_;
  const uint64_t data_offset_;
};

// minizip's current entry opened raw: minizip places the bytes and reads
// them (its own failures pass through); it checks no CRC then.
class MinizipRawBytes final : public PackedBytes {
 public:
  explicit MinizipRawBytes(unzFile reader) : entry_(reader) {}
  int Open() { return entry_.Open(true); }
  int Read(uint8_t* out, size_t count) override {
    return entry_.Read(out, static_cast<unsigned>(std::min<size_t>(count, INT_MAX)));
  }
  bool Rewind() override { return Open() == UNZ_OK; }
  int Close() override { return entry_.Close(); }

 private:
  MinizipCurrentEntry entry_;
};

// What a deflate stream whose compressed bytes run out before its end mark
// gives: minizip fails the read; our own reader ends the data there, and
// the copy then finds the entry cut short.
enum class CutStream { kFails, kEnds };

class DecodedEntryData final : public EntryData {
 public:
  DecodedEntryData(std::unique_ptr<PackedBytes> bytes, codec::Inflater* inflater, CutStream cut,
                   const ZipEntryPlace& place, const unz_file_info64& info)
      : bytes_(std::move(bytes)),
        inflater_(inflater),
        cut_(cut),
        compressed_size_(place.compressed_size),
        compressed_left_(place.compressed_size),
        uncompressed_size_(place.uncompressed_size),
        uncompressed_left_(place.uncompressed_size),
        expected_crc_(static_cast<uint32_t>(info.crc)) {}

  // inflater null: the entry is stored.
  int Start() {
    if (inflater_ == nullptr) return ZIP_STATUS_OK;
    inflater_->Reset();
    input_.reset(new (std::nothrow) uint8_t[kInputBufferSize]);
    return input_ ? ZIP_STATUS_OK : ZIP_STATUS_NO_MEMORY;
  }

  int Read(char* out, unsigned capacity) override {
    const unsigned wanted = static_cast<unsigned>(std::min<uint64_t>(capacity, uncompressed_left_));
    if (wanted == 0) {
      reached_end_ = true;
      return 0;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    const int produced = inflater_ == nullptr ? Copy(bytes, wanted) : Inflate(*inflater_, bytes, wanted);
    reached_end_ = produced == 0;
    if (produced <= 0) return produced;
    crc_ = codec::UpdateCrc32(crc_, bytes, static_cast<size_t>(produced));
    uncompressed_left_ -= static_cast<unsigned>(produced);
    all_out_ = uncompressed_left_ == 0;
    return produced;
  }

  int Close() override {
    const bool came_out_right = all_out_ && crc_ == expected_crc_;
    const bool damaged = inflater_ != nullptr && reached_end_ && !came_out_right && RefereeFindsDamage();
    const int status = bytes_->Close();
    if (damaged) return ZIP_STATUS_DATA_ERROR;
    if (status != ZIP_STATUS_OK) return status;
    return all_out_ && crc_ != expected_crc_ ? ZIP_STATUS_CRC_ERROR : ZIP_STATUS_OK;
  }

 private:
  int Copy(uint8_t* out, unsigned wanted) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(wanted, compressed_left_));
    if (count == 0) return 0;
    const int got = bytes_->Read(out, count);
    if (got <= 0) {
      compressed_left_ = 0;
      return got;
    }
    compressed_left_ -= static_cast<unsigned>(got);
    return got;
  }

  // False on a read failure (in *status); an early end of the bytes leaves
  // the decoder without more input.
  bool Refill(int* status) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kInputBufferSize, compressed_left_));
    const int got = bytes_->Read(input_.get(), count);
    if (got < 0) {
      *status = got;
      return false;
    }
    compressed_left_ = got == 0 ? 0 : compressed_left_ - static_cast<unsigned>(got);
    next_in_ = input_.get();
    in_left_ = static_cast<size_t>(got);
    return true;
  }

  // The stream ends at its end mark. Where the compressed bytes run out
  // before it, the entry fails or ends there, as cut_ says.
  int Inflate(codec::Inflater& inflater, uint8_t* out, unsigned wanted) {
    if (stream_ended_) return 0;
    uint8_t* next_out = out;
    size_t out_left = wanted;
    while (out_left > 0) {
      int status = ZIP_STATUS_OK;
      if (in_left_ == 0 && compressed_left_ > 0 && !Refill(&status)) return status;
      const size_t room_before = out_left;
      const size_t input_before = in_left_;
      const codec::InflateStatus result = inflater.Inflate(&next_in_, &in_left_, &next_out, &out_left);
      if (result == codec::InflateStatus::kDataError) return ZIP_STATUS_DATA_ERROR;
      const bool stuck = in_left_ == 0 && compressed_left_ == 0 && out_left == room_before && in_left_ == input_before;
      if (stuck && cut_ == CutStream::kFails) return ZIP_STATUS_DATA_ERROR;
      if (result == codec::InflateStatus::kEnd || stuck) {
        stream_ended_ = true;
        break;
      }
    }
    return static_cast<int>(wanted - out_left);
  }

  // Decodes the entry once more from its first compressed byte with the
  // referee, up to the recorded size, the bytes thrown away: true when the
  // referee finds the stream damaged before that. The verdict a build with
  // zlib alone gives, for the rare entry whose bytes came out wrong.
  bool RefereeFindsDamage() {
    std::unique_ptr<codec::Inflater> referee = codec::NewRefereeInflater();
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[kInputBufferSize]);
    if (!referee || !scratch || !bytes_->Rewind()) return false;
    compressed_left_ = compressed_size_;
    in_left_ = 0;
    stream_ended_ = false;
    for (uint64_t left = uncompressed_size_; left > 0;) {
      const int got = Inflate(*referee, scratch.get(), static_cast<unsigned>(std::min<uint64_t>(left, kInputBufferSize)));
      if (got <= 0) return got == ZIP_STATUS_DATA_ERROR;
      left -= static_cast<unsigned>(got);
    }
    return false;
  }

  std::unique_ptr<PackedBytes> bytes_;
  codec::Inflater* inflater_;
  const CutStream cut_;
  const uint64_t compressed_size_;
  uint64_t compressed_left_;
  const uint64_t uncompressed_size_;
  uint64_t uncompressed_left_;
  const uint32_t expected_crc_;
  uint32_t crc_ = 0;
  bool all_out_ = false;
  bool reached_end_ = false;  // the reading came to its end without failing
  bool stream_ended_ = false;
  std::unique_ptr<uint8_t[]> input_;
  const uint8_t* next_in_ = nullptr;
  size_t in_left_ = 0;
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

namespace {

// The handle's decoder for a deflated entry, made at the first; null for a
// stored one. False when memory is short.
bool DecoderFor(const unz_file_info64& info, InflaterSlot& inflater, codec::Inflater** decoder) {
  *decoder = nullptr;
  if (info.compression_method == kMethodStored) return true;
  if (!inflater) inflater = codec::NewInflater();
  *decoder = inflater.get();
  return *decoder != nullptr;
}

int StartDecoding(std::unique_ptr<PackedBytes> bytes, codec::Inflater* decoder, CutStream cut,
                  const ZipEntryPlace& place, const unz_file_info64& info, std::unique_ptr<EntryData>* data) {
  std::unique_ptr<DecodedEntryData> decoded(
      new (std::nothrow) DecodedEntryData(std::move(bytes), decoder, cut, place, info));
  if (!decoded) return ZIP_STATUS_NO_MEMORY;
  const int status = decoded->Start();
  if (status == ZIP_STATUS_OK) *data = std::move(decoded);
  return status;
}

}  // namespace

int OpenRawEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info,
                     InflaterSlot& inflater, std::unique_ptr<EntryData>* data) {
  uint64_t data_offset = 0;
  const int status = FindEntryData(file, place, info, &data_offset);
  if (status != ZIP_STATUS_OK) return status;
  codec::Inflater* decoder = nullptr;
  if (!DecoderFor(info, inflater, &decoder)) return ZIP_STATUS_NO_MEMORY;
  std::unique_ptr<PackedBytes> bytes(new (std::nothrow) ArchiveFileBytes(file, data_offset));
  if (!bytes) return ZIP_STATUS_NO_MEMORY;
  return StartDecoding(std::move(bytes), decoder, CutStream::kEnds, place, info, data);
}

int OpenDeflatedEntryData(unzFile reader, const ZipEntryPlace& place, const unz_file_info64& info,
                          InflaterSlot& inflater, std::unique_ptr<EntryData>* data) {
  codec::Inflater* decoder = nullptr;
  if (!DecoderFor(info, inflater, &decoder)) return ZIP_STATUS_NO_MEMORY;
  std::unique_ptr<MinizipRawBytes> bytes(new (std::nothrow) MinizipRawBytes(reader));
  if (!bytes) return ZIP_STATUS_NO_MEMORY;
  const int status = bytes->Open();
  if (status != UNZ_OK) return status;
  return StartDecoding(std::move(bytes), decoder, CutStream::kFails, place, info, data);
}

}  // namespace kestrel::zip
