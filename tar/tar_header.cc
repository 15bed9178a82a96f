// The tar branch of CArchiveReader::NextEntry.
#include "tar/tar_header.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/path_separator.h"
#include "tar/archive_reader.h"
#include "tar/numeric_field.h"
#include "tar/tar_exception.h"

namespace kestrel::tar {
namespace {

// Offsets and widths of the fields within a header block.
constexpr size_t kNameOffset = 0;
constexpr size_t kNameSize = 100;
constexpr size_t kModeOffset = 100;
constexpr size_t kUidOffset = 108;
constexpr size_t kGidOffset = 116;
constexpr size_t kSizeOffset = 124;
constexpr size_t kSizeFieldSize = 12;
constexpr size_t kMtimeOffset = 136;
constexpr size_t kChecksumOffset = 148;
constexpr size_t kChecksumSize = 8;
// Mode, owners, checksum and device numbers; the size and the times take
// kSizeFieldSize.
constexpr size_t kShortFieldSize = 8;
constexpr size_t kTypeOffset = 156;
constexpr size_t kLinkNameOffset = 157;
constexpr size_t kLinkNameSize = 100;
constexpr size_t kMagicOffset = 257;
constexpr size_t kUserNameOffset = 265;
constexpr size_t kGroupNameOffset = 297;
constexpr size_t kDevMajorOffset = 329;
constexpr size_t kDevMinorOffset = 337;
constexpr char kUstarMagic[] = "ustar";  // with its zero byte: POSIX, not GNU
constexpr size_t kPrefixOffset = 345;
constexpr size_t kPrefixSize = 155;
// GNU layout of what ustar calls the name prefix.
constexpr size_t kAtimeOffset = 345;
constexpr size_t kCtimeOffset = 357;
constexpr size_t kVolumeOffsetOffset = 369;

constexpr char kTypeHardLink = '1';
constexpr char kTypeDirectory = '5';
constexpr char kTypeGnuLongName = 'L';
constexpr char kTypeGnuSparse = 'S';
constexpr char kTypePaxHeader = 'x';
constexpr char kTypePaxGlobalHeader = 'g';
constexpr int kSpace = ' ';
// Bytes of a GNU long name that are kept; a longer name is cut to this buffer.
constexpr size_t kLongNameCapacity = 2000;

// The field at offset as strtol reads it with base 8, running on to the
// header's end at most; or in base 256 over its width, INT64_MIN when that
// does not fit in 64 bits.
int64_t WideHeaderNumber(const unsigned char* header, size_t offset, size_t width) {
  int64_t value = std::numeric_limits<int64_t>::min();
  if (IsBase256(header[offset])) {
    ParseBase256(header + offset, width, &value);
    return value;
  }
  return ParseLong(reinterpret_cast<const char*>(header) + offset, kTarBlockSize - offset, 8);
}

int32_t HeaderNumber(const unsigned char* header, size_t offset, size_t width) {
  const int64_t value = WideHeaderNumber(header, offset, width);
  // Clamped into int32: a time of 2^33 reads as INT32_MAX, and INT64_MIN from an unreadable
  // base-256 field reads as INT32_MIN.
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

std::string FieldText(const unsigned char* header, size_t offset, size_t size) {
  const char* text = reinterpret_cast<const char*>(header) + offset;
  // Fields need no terminating zero: a name of a full 100 bytes uses the whole width.
  return std::string(text, strnlen(text, size));
}

void CopyFieldZeroFilled(char* destination, size_t capacity, const unsigned char* header, size_t offset) {
  // The capacity doubles as the field's width, so no more than the destination holds is read from
  // the header.
  const size_t length = strnlen(reinterpret_cast<const char*>(header) + offset, capacity);
  std::memset(destination, 0, capacity);
  std::memcpy(destination, header + offset, length);
}

bool AllZero(const unsigned char* block) {
  return std::all_of(block, block + kTarBlockSize, [](unsigned char c) { return c == 0; });
}

}  // namespace

bool TarChecksumMatches(const unsigned char* header) {
  long sum = 0;
  for (size_t i = 0; i < kTarBlockSize; ++i) {
    const bool in_field = i >= kChecksumOffset && i < kChecksumOffset + kChecksumSize;
    // The sum counts the checksum field itself as eight blanks, since the field cannot hold its
    // own value while that value is computed.
    sum += in_field ? kSpace : header[i];
  }
  // The stored value is read as octal text, running on past the field as far as the block's end.
  return sum == ParseLong(reinterpret_cast<const char*>(header) + kChecksumOffset, kTarBlockSize - kChecksumOffset, 8);
}

int64_t ScanTarSize(const unsigned char* header) {
  int64_t size = 0;
  // A base-256 size that cannot be read yields -1, which ReadTarEntry rejects.
  if (IsBase256(header[kSizeOffset])) return ParseBase256(header + kSizeOffset, kSizeFieldSize, &size) ? size : -1;
  for (size_t i = kSizeOffset; i < kSizeOffset + kSizeFieldSize; ++i) {
    // Only digits count; blanks and zero bytes are skipped wherever they stand, so " 12 \0" gives
    // 1 * 8 + 2 = 10.
    if (header[i] >= '0' && header[i] <= '9') size = size * 8 + (header[i] - '0');
  }
  return size;
}

bool CArchiveReader::ReadTarHeader(unsigned char* header, bool after_long_name) {
  const int got = ReadStream(header, static_cast<int>(kTarBlockSize));
  // No bytes at a block boundary is the end of the stream; a partial block below is damage.
  if (got == 0) return false;
  if (got != static_cast<int>(kTarBlockSize)) {
    throw CTar32Exception(after_long_name ? "can't read tar header(LongLink)" : "can't read tar header",
                          TARERR_HEADER_READ);
  }
  // An all-zero header ends the walk as the archive's end.
  if (AllZero(header)) return false;
  if (!TarChecksumMatches(header)) {
    RejectHeader(after_long_name ? "tar header checksum error.(LongLink)" : "tar header checksum error.",
                 TARERR_HEADER_CHECK);
  }
  return true;
}

bool CArchiveReader::FindTarHeader(unsigned char* header) {
  // Headers start on block boundaries; zero blocks here are data, not the
  // end of the archive.
  for (;;) {
    // Scans block by block until a nonzero block passes its checksum; a short read ends the search
    // as the archive's end.
    if (ReadStream(header, static_cast<int>(kTarBlockSize)) != static_cast<int>(kTarBlockSize)) return false;
    if (!AllZero(header) && TarChecksumMatches(header)) {
      walk_state_ = WalkState::kAtHeader;
      return true;
    }
  }
}

bool CArchiveReader::ReadTarEntry(CEntryStatus& entry) {
  unsigned char header[kTarBlockSize];
  if (walk_state_ == WalkState::kAfterDamage) {
    // The extended records were for the damaged header's entry.
    pending_pax_ = PaxValues();
    // After damage, the walk picks up again at the next block that looks like a header.
    if (!FindTarHeader(header)) return false;
  } else if (!ReadTarHeader(header, false)) {
    return false;
  }
  entry.name = FieldText(header, kNameOffset, kNameSize);
  entry.size = ScanTarSize(header);
  // Set before the check below, so a hard link with a bad size field is not rejected.
  if (header[kTypeOffset] == kTypeHardLink) entry.size = 0;
  entry.block = static_cast<int32_t>(kTarBlockSize);
  // Bounding the size here also keeps the rounding of the long-name record below within range.
  if (entry.size < 0 || entry.size >= kMaxTarEntrySize) RejectHeader("bad size in tar header", TARERR_HEADER_CHECK);

  if (header[kTypeOffset] == kTypeGnuLongName) {
    // The record is read whole in blocks; a name longer than the buffer is
    // cut, the rest of the record read and dropped.
    char long_name[kLongNameCapacity] = {};
    // Rounds the size up to whole blocks: one byte more than a block gives two blocks, and a size
    // of 0 still gives one block, since -1 / kTarBlockSize truncates to 0.
    const int64_t record = ((entry.size - 1) / static_cast<int64_t>(kTarBlockSize) + 1) *
                           static_cast<int64_t>(kTarBlockSize);
    int64_t delivered = 0;
    unsigned char block[kTarBlockSize];
    while (delivered < record) {
      const int got = ReadStream(block, static_cast<int>(kTarBlockSize));
      if (got <= 0) break;
      // Bytes beyond the buffer are still read, keeping the stream on the next header, but are not
      // copied.
      if (static_cast<size_t>(delivered) < kLongNameCapacity) {
        const size_t room = kLongNameCapacity - static_cast<size_t>(delivered);
        std::memcpy(long_name + delivered, block, std::min(room, static_cast<size_t>(got)));
      }
      delivered += got;
      // A short block means the stream ended; the loop stops with the record incomplete rather
      // than failing.
      if (got < static_cast<int>(kTarBlockSize)) break;
    }
    if (delivered == 0) throw CTar32Exception("can't get filename(LongLink)", TARERR_HEADER_READ);
    // Terminates the name at the stated size, or at the buffer's last byte for longer names. When
    // the stream ended early, the zeros from the initialiser stand behind the bytes read.
    long_name[std::min<int64_t>(entry.size, kLongNameCapacity - 1)] = '\0';

    // The header behind the name record describes the entry itself; if the archive ends here, the
    // name is dropped and false comes back.
    if (!ReadTarHeader(header, true)) return false;
    entry.name = long_name;
    // Unlike ScanTarSize, this reads the field as strtol would, and a base-256 value that does not
    // fit gives INT64_MIN, which is rejected below.
    entry.size = WideHeaderNumber(header, kSizeOffset, kSizeFieldSize);
    // Only a lone compressed member has a size no header states; here a
    // negative one would swallow every later entry.
    if (entry.size < 0 || entry.size >= kMaxTarEntrySize) {
      RejectHeader("negative size in tar header(LongLink)", TARERR_HEADER_CHECK);
    }
  } else if (std::memcmp(header + kMagicOffset, kUstarMagic, sizeof kUstarMagic) == 0 && header[kPrefixOffset] != 0) {
    entry.name = FieldText(header, kPrefixOffset, kPrefixSize) + "/" + entry.name;
  }

  entry.mode = HeaderNumber(header, kModeOffset, kShortFieldSize);
  entry.uid = HeaderNumber(header, kUidOffset, kShortFieldSize);
  entry.gid = HeaderNumber(header, kGidOffset, kShortFieldSize);
  entry.mtime = HeaderNumber(header, kMtimeOffset, kSizeFieldSize);
  entry.chksum = HeaderNumber(header, kChecksumOffset, kShortFieldSize);
  entry.devmajor = HeaderNumber(header, kDevMajorOffset, kShortFieldSize);
  entry.devminor = HeaderNumber(header, kDevMinorOffset, kShortFieldSize);
  entry.atime = HeaderNumber(header, kAtimeOffset, kSizeFieldSize);
  entry.ctime = HeaderNumber(header, kCtimeOffset, kSizeFieldSize);
  entry.offset = HeaderNumber(header, kVolumeOffsetOffset, kSizeFieldSize);
  entry.typeflag = static_cast<signed char>(header[kTypeOffset]);
  entry.linkname = FieldText(header, kLinkNameOffset, kLinkNameSize);
  CopyFieldZeroFilled(entry.magic, sizeof entry.magic, header, kMagicOffset);
  CopyFieldZeroFilled(entry.userName, sizeof entry.userName, header, kUserNameOffset);
  CopyFieldZeroFilled(entry.groupName, sizeof entry.groupName, header, kGroupNameOffset);

  // Extended headers are read here; pending_pax_, reset after damage above, carries values on to
  // the entry behind them, and other entries receive them through ApplyPax.
  if (entry.typeflag == kTypePaxHeader || entry.typeflag == kTypePaxGlobalHeader) {
    ReadPaxHeader(entry, entry.typeflag == kTypePaxGlobalHeader);
  } else {
    // The old GNU sparse map is read from this same header before the pax values are applied.
    if (entry.typeflag == kTypeGnuSparse) ReadOldGnuSparseMap(header, entry);
    ApplyPax(entry);
  }

  // A directory type sets the directory bits of the mode, whatever the mode field holds.
  if (entry.typeflag == kTypeDirectory) entry.mode = (entry.mode & ~kFileTypeMask) | kDirectoryType;
  if (entry.IsDirectoryMode()) {
    const char* separator = platform::LastPathSeparator(entry.name.data(), entry.name.size());
    // Adds '/' unless the last character is already a separator; an empty name becomes "/".
    if (separator == nullptr || separator != entry.name.data() + entry.name.size() - 1) entry.name += '/';
  }
  return true;
}

}  // namespace kestrel::tar
