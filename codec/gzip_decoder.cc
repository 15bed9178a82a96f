/*
 * Decodes one gzip member as a state machine. Header bytes are taken one at a time, the deflate
 * body is handed to an Inflater, and the 8-byte trailer is then collected and checked. part_
 * records where parsing stands, and partly read fixed-header, length and trailer bytes wait in
 * members between calls, so input may be split anywhere. The header CRC and the data CRC and size
 * build up through the implementation's crc32 function. Restart clears all this state for the next
 * member.
 */
#include "codec/gzip_decoder.h"

#include <algorithm>
#include <cstring>

#include "codec/inflate_implementations.h"

namespace kestrel::codec {
namespace {

constexpr unsigned char kMagic1 = 0x1F;
constexpr unsigned char kMagic2 = 0x8B;
constexpr unsigned char kMethodDeflate = 8;
constexpr unsigned char kFlagHeaderCrc = 0x02;
constexpr unsigned char kFlagExtra = 0x04;
constexpr unsigned char kFlagName = 0x08;
constexpr unsigned char kFlagComment = 0x10;
constexpr unsigned char kFlagsReserved = 0xE0;
constexpr size_t kFixedHeaderSize = 10;
constexpr size_t kTrailerSize = 8;
// BytesPastEnd copies up to kMaxBytesPastEnd bytes straight into trailer_, so this keeps that
// write inside the array.
static_assert(kMaxBytesPastEnd <= kTrailerSize, "bytes an inflater takes too many must lie in the trailer");

// Bytes {0x34, 0x12} with count 2 give 0x1234; count must be 4 or less.
uint32_t LittleEndian(const unsigned char* bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return value;
}

class GzipDecoder final : public StreamDecoder {
 public:
  GzipDecoder(std::unique_ptr<Inflater> inflater, uint32_t (*crc32)(uint32_t, const uint8_t*, size_t))
      : inflater_(std::move(inflater)), crc32_(crc32) {}

 protected:
  DecodeStep DecodeSome(const unsigned char* input, size_t input_size, unsigned char* output,
                        size_t output_capacity) override {
    DecodeStep step;
    // The loop ends when the header is done or the input runs out partway through it; consumed
    // moves forward one byte per header byte.
    while (part_ != Part::kData && part_ != Part::kTrailer && step.consumed < input_size) {
      if (!TakeHeaderByte(input[step.consumed++])) {
        step.status = DecodeStatus::kDataError;
        return step;
      }
    }
    // Inflation starts at step.consumed, so header, data and trailer can all come in one call. A
    // stream end switches part_ to kTrailer, and the rest of the input goes on to the trailer
    // below.
    if (part_ == Part::kData && !InflateSome(input, input_size, output, output_capacity, &step)) {
      step.status = DecodeStatus::kDataError;
      return step;
    }
    if (part_ == Part::kTrailer) {
      // The trailer may already hold bytes the inflater read past the end. With 3 such bytes, 5
      // more are taken from the input.
      const size_t wanted = kTrailerSize - trailer_size_;
      const size_t taken = std::min(wanted, input_size - step.consumed);
      std::memcpy(trailer_ + trailer_size_, input + step.consumed, taken);
      trailer_size_ += taken;
      step.consumed += taken;
      // Until all 8 bytes are in, the status stays kMore. Input after the trailer is left
      // unconsumed for the caller.
      if (trailer_size_ == kTrailerSize) step.status = TrailerMatches() ? DecodeStatus::kEnd : DecodeStatus::kDataError;
    }
    return step;
  }

  bool Restart() override {
    inflater_->Reset();
    part_ = Part::kFixed;
    fixed_size_ = trailer_size_ = 0;
    header_crc_ = data_crc_ = data_size_ = 0;
    return true;
  }

 private:
  // The member's parts in order; the optional ones only when flagged.
  enum class Part { kFixed, kExtraLength, kExtra, kName, kComment, kHeaderCrc, kData, kTrailer };

  // False when the byte shows the header wrong.
  bool TakeHeaderByte(unsigned char byte) {
    // The CRC-16 field is left out of its own check, and the field is compared with the low 16
    // bits of the CRC-32.
    if (part_ != Part::kHeaderCrc) header_crc_ = crc32_(header_crc_, &byte, 1);
    switch (part_) {
      case Part::kFixed:
        fixed_[fixed_size_++] = byte;
        if (fixed_size_ < kFixedHeaderSize) return true;
        // The magic bytes and the deflate method are checked once all 10 fixed bytes have arrived,
        // and any reserved flag bit set refuses the header.
        if (fixed_[0] != kMagic1 || fixed_[1] != kMagic2 || fixed_[2] != kMethodDeflate) return false;
        if (fixed_[3] & kFlagsReserved) return false;
        flags_ = fixed_[3];
        NextPartAfter(Part::kFixed);
        return true;
      case Part::kExtraLength:
        length_bytes_[count_++] = byte;
        if (count_ < 2) return true;
        // count_ first counts the two length bytes and then holds the extra bytes still to skip;
        // 0x06 0x00 leaves 6. A zero length skips kExtra, where the decrement would otherwise
        // wrap.
        count_ = LittleEndian(length_bytes_, 2);
        if (count_ > 0) part_ = Part::kExtra;
        else NextPartAfter(Part::kExtra);
        return true;
      case Part::kExtra:
        if (--count_ == 0) NextPartAfter(Part::kExtra);
        return true;
      case Part::kName:
      case Part::kComment:
        // Name and comment end at a zero byte, which is included in the header CRC.
        if (byte == 0) NextPartAfter(part_);
        return true;
      case Part::kHeaderCrc:
        length_bytes_[count_++] = byte;
        if (count_ < 2) return true;
        if (LittleEndian(length_bytes_, 2) != (header_crc_ & 0xFFFF)) return false;
        NextPartAfter(Part::kHeaderCrc);
        return true;
      // kData and kTrailer never come here, because the loop above stops before them.
      default:
        return false;
    }
  }

  // Moves to the first part behind done that the flags call for.
  void NextPartAfter(Part done) {
    // Resetting count_ lets the next two-byte field start counting from zero.
    count_ = 0;
    // The comparisons rely on the enum's order. With flags 0x0A, kFixed leads to kName, then
    // kHeaderCrc, then kData.
    if (done < Part::kExtraLength && (flags_ & kFlagExtra)) part_ = Part::kExtraLength;
    else if (done < Part::kName && (flags_ & kFlagName)) part_ = Part::kName;
    else if (done < Part::kComment && (flags_ & kFlagComment)) part_ = Part::kComment;
    else if (done < Part::kHeaderCrc && (flags_ & kFlagHeaderCrc)) part_ = Part::kHeaderCrc;
    else part_ = Part::kData;
  }

  // False on damaged deflate data.
  bool InflateSome(const unsigned char* input, size_t input_size, unsigned char* output, size_t output_capacity,
                   DecodeStep* step) {
    const uint8_t* in = input + step->consumed;
    size_t in_left = input_size - step->consumed;
    uint8_t* out = output;
    size_t out_left = output_capacity;
    // The inflater moves in and out forward, so consumed becomes an offset from input's start,
    // header bytes included.
    const InflateStatus status = inflater_->Inflate(&in, &in_left, &out, &out_left);
    step->consumed = static_cast<size_t>(in - input);
    step->produced = static_cast<size_t>(out - output);
    // Every produced byte goes into the CRC and the size across calls. Output is always written
    // from output's start.
    data_crc_ = crc32_(data_crc_, output, step->produced);
    data_size_ += static_cast<uint32_t>(step->produced);  // the trailer keeps the size modulo 2^32
    if (status == InflateStatus::kDataError) return false;
    if (status == InflateStatus::kEnd) {
      // An inflater that read ahead returns those bytes here as the first bytes of the trailer;
      // trailer_size_ then starts above 0.
      trailer_size_ = inflater_->BytesPastEnd(trailer_);
      part_ = Part::kTrailer;
    }
    return true;
  }

  bool TrailerMatches() const {
    // The trailer holds the CRC-32 and then the size modulo 2^32, each little-endian.
    return LittleEndian(trailer_, 4) == data_crc_ && LittleEndian(trailer_ + 4, 4) == data_size_;
  }

  std::unique_ptr<Inflater> inflater_;
  uint32_t (*crc32_)(uint32_t, const uint8_t*, size_t);
  Part part_ = Part::kFixed;
  unsigned char fixed_[kFixedHeaderSize] = {};
  size_t fixed_size_ = 0;
  unsigned char flags_ = 0;
  unsigned char length_bytes_[2] = {};
  uint32_t count_ = 0;  // bytes of a two-byte field so far, or extra bytes left
  uint32_t header_crc_ = 0;
  uint32_t data_crc_ = 0;
  uint32_t data_size_ = 0;
  unsigned char trailer_[kTrailerSize] = {};
  size_t trailer_size_ = 0;
};

}  // namespace

// Returns nullptr when the implementation cannot make an inflater.
std::unique_ptr<StreamDecoder> MakeGzipDecoder(const InflateImplementation& implementation) {
  std::unique_ptr<Inflater> inflater = implementation.make();
  if (!inflater) return nullptr;
  return std::make_unique<GzipDecoder>(std::move(inflater), implementation.crc32);
}

// The first listed implementation is the one in use.
std::unique_ptr<StreamDecoder> MakeGzipDecoder() { return MakeGzipDecoder(InflateImplementations().front()); }

}  // namespace kestrel::codec
