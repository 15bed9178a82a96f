/*
 * Recognises and reads the four cpio member header forms. Each form is a CpioLayout (header size,
 * padding block, a magic test, a plausibility test and a field reader) that LayoutOf hands out.
 * CpioFormOfMagic names the form from the first bytes, and StartsCpioArchive goes further for the
 * old forms. The readers copy only the fields CpioFields keeps and share no state.
 */
#include "tar/cpio_header.h"

#include <cstring>

#include "tar/numeric_field.h"

namespace kestrel::tar {
namespace {

// Length of the ASCII magics; the binary forms' magic is a single 16-bit word.
constexpr int kMagicSize = 6;
// The number every old header begins with, as a 16-bit word in binary.
constexpr uint16_t kBinaryMagic = 070707;
constexpr uint32_t kFileTypeMask = 0170000;
// A name size from 1 to 999; beyond, the walk takes the archive for ended.
constexpr uint32_t kMaxPlausibleNameSize = 999;

// New ASCII: thirteen fields of 8 hexadecimal digits.
constexpr int kNewHeaderSize = 110;
constexpr int kNewFieldCount = 13;
// Enumerators follow the header's field order; inode, links and the rdev numbers are scanned but
// not kept.
enum NewField { kNewInode, kNewMode, kNewUid, kNewGid, kNewLinks, kNewMtime, kNewFileSize, kNewDevMajor,
                kNewDevMinor, kNewRdevMajor, kNewRdevMinor, kNewNameSize, kNewCheck };

bool HasNewAsciiMagic(const char* header) {
  return std::memcmp(header, "070701", kMagicSize) == 0 || std::memcmp(header, "070702", kMagicSize) == 0;
}

bool ReadNewAsciiFields(const char* header, CpioFields* fields) {
  uint32_t values[kNewFieldCount] = {};
  // The 104 bytes behind the magic hold exactly 13 fields of 8 digits; fewer scanned refuses the
  // header with fields left untouched.
  if (ScanHexFields(header + kMagicSize, kNewHeaderSize - kMagicSize, values, kNewFieldCount) < kNewFieldCount) {
    return false;
  }
  fields->mode = values[kNewMode];
  fields->uid = values[kNewUid];
  fields->gid = values[kNewGid];
  fields->mtime = values[kNewMtime];
  fields->size = values[kNewFileSize];
  fields->devmajor = values[kNewDevMajor];
  fields->devminor = values[kNewDevMinor];
  fields->check = values[kNewCheck];
  fields->name_size = values[kNewNameSize];
  return true;
}

bool IsPlausibleNewAscii(const char* header) {
  CpioFields fields;
  return HasNewAsciiMagic(header) && ReadNewAsciiFields(header, &fields);
}

// Old ASCII: fields of octal digits, of these widths, behind the magic.
constexpr int kOldAsciiHeaderSize = 76;
// Widths of the ten fields in order; they add to 70, which with the 6-byte magic makes the 76-byte
// header.
constexpr int kOldAsciiWidths[] = {6, 6, 6, 6, 6, 6, 6, 11, 6, 11};
enum OldAsciiField { kOldDev, kOldInode, kOldMode, kOldUid, kOldGid, kOldLinks, kOldRdev, kOldMtime, kOldNameSize,
                     kOldFileSize, kOldFieldCount };

bool HasOldAsciiMagic(const char* header) { return std::memcmp(header, "070707", kMagicSize) == 0; }

bool ReadOldAsciiFields(const char* header, CpioFields* fields) {
  // Held as 64-bit because an 11-digit octal field reaches 8^11 - 1, more than 32 bits hold.
  int64_t values[kOldFieldCount] = {};
  const char* field = header + kMagicSize;
  for (int i = 0; i < kOldFieldCount; ++i) {
    for (int j = 0; j < kOldAsciiWidths[i]; ++j) {
      // Any byte outside '0'..'7', a space or zero byte included, refuses the header before fields
      // is changed.
      if (field[j] < '0' || field[j] > '7') return false;
      values[i] = values[i] * 8 + (field[j] - '0');
    }
    field += kOldAsciiWidths[i];
  }
  fields->mode = static_cast<uint32_t>(values[kOldMode]);
  fields->uid = static_cast<uint32_t>(values[kOldUid]);
  fields->gid = static_cast<uint32_t>(values[kOldGid]);
  fields->mtime = static_cast<uint32_t>(values[kOldMtime]);
  fields->size = values[kOldFileSize];
  fields->name_size = static_cast<uint32_t>(values[kOldNameSize]);
  return true;
}

bool IsPlausibleOldAscii(const char* header) {
  CpioFields fields;
  return HasOldAsciiMagic(header) && ReadOldAsciiFields(header, &fields);
}

// Old binary: thirteen 16-bit words; a 32-bit number is two words, the
// more significant first.
constexpr int kBinaryHeaderSize = 26;
// mtime takes words 8 and 9, so the name size is word 10 and the file size words 11 and 12, 26
// bytes in all.
enum BinaryWord { kBinMagic, kBinDev, kBinInode, kBinMode, kBinUid, kBinGid, kBinLinks, kBinRdev, kBinMtime,
                  kBinNameSize = 10, kBinFileSize };

uint16_t Word(const char* header, int index, bool big_endian) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(header) + 2 * index;
  // The byte order picks the high byte: bytes 0x12 0x34 read 0x1234 big-endian and 0x3412
  // little-endian.
  return big_endian ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

uint32_t LongWord(const char* header, int index, bool big_endian) {
  // The word order is fixed, more significant first, whatever order the bytes inside each word
  // take.
  return static_cast<uint32_t>(Word(header, index, big_endian)) << 16 | Word(header, index + 1, big_endian);
}

// Every bit pattern reads as numbers, so this cannot fail and the binary readers below always
// return true.
void ReadBinaryFields(const char* header, bool big_endian, CpioFields* fields) {
  fields->mode = Word(header, kBinMode, big_endian);
  fields->uid = Word(header, kBinUid, big_endian);
  fields->gid = Word(header, kBinGid, big_endian);
  fields->mtime = LongWord(header, kBinMtime, big_endian);
  fields->size = LongWord(header, kBinFileSize, big_endian);
  fields->name_size = Word(header, kBinNameSize, big_endian);
}

// A file type the system knows, or none (the trailer's), and a name size
// the walk takes.
bool IsPlausibleBinary(const char* header, bool big_endian) {
  if (Word(header, kBinMagic, big_endian) != kBinaryMagic) return false;
  CpioFields fields;
  ReadBinaryFields(header, big_endian, &fields);
  switch (fields.mode & kFileTypeMask) {
    case 0: case 0010000: case 0020000: case 0040000: case 0060000: case 0100000: case 0120000: case 0140000: break;
    default: return false;
  }
  // A name size of 0 or above 999 refuses the header.
  return fields.name_size >= 1 && fields.name_size <= kMaxPlausibleNameSize;
}

bool HasLittleMagic(const char* header) { return Word(header, kBinMagic, false) == kBinaryMagic; }
bool HasBigMagic(const char* header) { return Word(header, kBinMagic, true) == kBinaryMagic; }
bool IsPlausibleLittle(const char* header) { return IsPlausibleBinary(header, false); }
bool IsPlausibleBig(const char* header) { return IsPlausibleBinary(header, true); }
bool ReadLittleFields(const char* header, CpioFields* fields) {
  ReadBinaryFields(header, false, fields);
  return true;
}
bool ReadBigFields(const char* header, CpioFields* fields) {
  ReadBinaryFields(header, true, fields);
  return true;
}

// Padding blocks: 4 bytes for new ASCII, 2 for binary, 1 (no padding) for old ASCII.
const CpioLayout kNewAsciiLayout = {kNewHeaderSize, 4, HasNewAsciiMagic, IsPlausibleNewAscii, ReadNewAsciiFields};
const CpioLayout kOldAsciiLayout = {kOldAsciiHeaderSize, 1, HasOldAsciiMagic, IsPlausibleOldAscii,
                                    ReadOldAsciiFields};
const CpioLayout kLittleLayout = {kBinaryHeaderSize, 2, HasLittleMagic, IsPlausibleLittle, ReadLittleFields};
const CpioLayout kBigLayout = {kBinaryHeaderSize, 2, HasBigMagic, IsPlausibleBig, ReadBigFields};

}  // namespace

// Any form without its own case gets the new ASCII layout.
const CpioLayout& LayoutOf(CpioForm form) {
  switch (form) {
    case CpioForm::kOldAscii: return kOldAsciiLayout;
    case CpioForm::kOldBinaryLittle: return kLittleLayout;
    case CpioForm::kOldBinaryBig: return kBigLayout;
    case CpioForm::kNewAscii: break;
  }
  return kNewAsciiLayout;
}

// The 6-byte ASCII magics are tested before the 2-byte binary ones, each only when length covers
// it; *form is unchanged on false.
bool CpioFormOfMagic(const unsigned char* head, size_t length, CpioForm* form) {
  const char* text = reinterpret_cast<const char*>(head);
  if (length >= kMagicSize && HasNewAsciiMagic(text)) *form = CpioForm::kNewAscii;
  else if (length >= kMagicSize && HasOldAsciiMagic(text)) *form = CpioForm::kOldAscii;
  else if (length >= 2 && HasLittleMagic(text)) *form = CpioForm::kOldBinaryLittle;
  else if (length >= 2 && HasBigMagic(text)) *form = CpioForm::kOldBinaryBig;
  else return false;
  return true;
}

bool StartsCpioArchive(const unsigned char* head, size_t length) {
  CpioForm form;
  if (!CpioFormOfMagic(head, length, &form)) return false;
  const CpioLayout& layout = LayoutOf(form);
  // A matching magic is not enough when the bytes stop short of a whole header.
  if (length < static_cast<size_t>(layout.header_size)) return false;
  const char* header = reinterpret_cast<const char*>(head);
  // The new ASCII form is accepted on its magic alone, without reading its fields.
  if (form == CpioForm::kNewAscii) return true;
  if (!layout.is_plausible(header)) return false;
  if (form == CpioForm::kOldAscii) return true;
  CpioFields fields;
  layout.read_fields(header, &fields);
  // The name's first zero byte must be its last: a 26-byte header with name size 6 gives name_end
  // 32, so the zero must be byte 31. A name running past length passes unchecked.
  const size_t name_end = static_cast<size_t>(layout.header_size) + fields.name_size;
  return name_end > length || std::memchr(header + layout.header_size, '\0', fields.name_size) == header + name_end - 1;
}

}  // namespace kestrel::tar
