/*
 * Finds where an RPM package's payload begins by reading its structure in order: the fixed lead, a
 * signature in the form the lead names, and the main header. Each header's size comes from its
 * 16-byte intro as index entries times 16 plus the data length, and that many bytes are skipped by
 * seeking. The return codes kNotRpm and kUnreadable let callers tell a file that is no package
 * from one that could not be opened.
 */
#include "tar/rpm_payload.h"

#include <cstring>

#include "platform/file_stream.h"

namespace kestrel::tar {
namespace {

constexpr size_t kLeadSize = 96;
constexpr unsigned char kLeadMagic[] = {0xED, 0xAB, 0xEE, 0xDB};
constexpr size_t kSignatureTypeOffset = 78;
constexpr unsigned kSignatureNone = 0;
constexpr unsigned kSignatureOldStyle = 1;
constexpr unsigned kSignatureHeader = 5;
constexpr long kOldSignatureSize = 256;
constexpr size_t kIntroSize = 16;
constexpr unsigned char kHeaderMagic[] = {0x8E, 0xAD, 0xE8, 0x01};
constexpr size_t kIndexCountOffset = 8;
constexpr size_t kDataLengthOffset = 12;
constexpr int64_t kIndexEntrySize = 16;
constexpr int64_t kSignatureAlignment = 8;
constexpr int64_t kNotRpm = -1;
constexpr int64_t kUnreadable = 0;

// Header fields are big-endian: the bytes 0x01 0x02 0x03 0x04 give 0x01020304.
uint32_t BigEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

bool SkipForward(std::FILE* file, int64_t count) {
  return platform::SeekFile(file, count, SEEK_CUR);
}

// Reads a header intro and returns the byte count of the header's index
// and data behind it, or -1 when the intro is not a header's.
int64_t ReadHeaderIntro(std::FILE* file) {
  unsigned char intro[kIntroSize];
  if (std::fread(intro, 1, kIntroSize, file) != kIntroSize) return -1;
  if (std::memcmp(intro, kHeaderMagic, sizeof kHeaderMagic) != 0) return -1;
  const int64_t index_count = BigEndian32(intro + kIndexCountOffset);
  const int64_t data_length = BigEndian32(intro + kDataLengthOffset);
  // Both counts are widened to 64 bits before multiplying, so the product cannot overflow.
  // Example: 3 entries and 40 data bytes give 3 * 16 + 40 = 88.
  return index_count * kIndexEntrySize + data_length;
}

}  // namespace

bool StartsWithRpmLead(const unsigned char* head, size_t length) {
  return length >= sizeof kLeadMagic && std::memcmp(head, kLeadMagic, sizeof kLeadMagic) == 0;
}

int64_t RpmPayloadOffset(const char* path) {
  platform::FileHandle file(platform::OpenFileForReading(path));
  // 0 for a file that cannot be opened, distinct from -1 for one that is no package.
  if (!file) return kUnreadable;
  return RpmPayloadOffset(file.get());
}

int64_t RpmPayloadOffset(std::FILE* file) {
  unsigned char lead[kLeadSize];
  if (std::fread(lead, 1, kLeadSize, file) != kLeadSize) return kNotRpm;
  if (std::memcmp(lead, kLeadMagic, sizeof kLeadMagic) != 0) return kNotRpm;

  // The signature type is a 16-bit big-endian field in the lead.
  const unsigned signature_type = static_cast<unsigned>(lead[kSignatureTypeOffset]) << 8 |
                                  lead[kSignatureTypeOffset + 1];
  if (signature_type == kSignatureOldStyle) {
    // An old-style signature has a fixed size; failing to skip it returns kUnreadable, not
    // kNotRpm.
    if (!SkipForward(file, kOldSignatureSize)) return kUnreadable;
  } else if (signature_type == kSignatureHeader) {
    const int64_t length = ReadHeaderIntro(file);
    if (length < 0 || !SkipForward(file, length)) return kNotRpm;
    const int64_t position = platform::TellFile(file);
    if (position < 0) return kNotRpm;
    // The signature header is padded to a multiple of 8 bytes.
    const int64_t padding = (kSignatureAlignment - position % kSignatureAlignment) % kSignatureAlignment;
    if (!SkipForward(file, padding)) return kNotRpm;
  } else if (signature_type != kSignatureNone) {
    return kNotRpm;
  }

  // The main header follows the signature with no padding, and the position behind it is where the
  // payload starts.
  const int64_t length = ReadHeaderIntro(file);
  if (length < 0 || !SkipForward(file, length)) return kNotRpm;
  const int64_t payload = platform::TellFile(file);
  return payload < 0 ? kNotRpm : payload;
}

}  // namespace kestrel::tar
