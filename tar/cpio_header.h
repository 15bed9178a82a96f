// The cpio header forms: the portable new ASCII form ("070701", and
// "070702" with a check field), the old ASCII form ("070707", octal
// fields) and the old binary form (the number 070707 and 16-bit words, in
// either byte order).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::tar {

enum class CpioForm { kNewAscii, kOldAscii, kOldBinaryLittle, kOldBinaryBig };

constexpr int kMaxCpioHeaderSize = 110;

// The fields of a member header that the walk keeps, whatever the form.
struct CpioFields {
  uint32_t mode = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint32_t mtime = 0;
  int64_t size = 0;
  uint32_t devmajor = 0;
  uint32_t devminor = 0;
  uint32_t check = 0;
  // Counts the name's terminating zero byte.
  uint32_t name_size = 0;
};

struct CpioLayout {
  int header_size;
  // Header and name, and the data, are each padded to a multiple of this,
  // counted from the header's start.
  int32_t block;
  bool (*has_magic)(const char* header);
  // The magic, and fields that read: where the walk looks for the next
  // member after a damaged header.
  bool (*is_plausible)(const char* header);
  // False when a field does not read as the form's numbers.
  bool (*read_fields)(const char* header, CpioFields* fields);
};

const CpioLayout& LayoutOf(CpioForm form);

// The form the magic at head names; false when it names none.
bool CpioFormOfMagic(const unsigned char* head, size_t length, CpioForm* form);

// Whether the bytes begin a cpio archive: a new ASCII magic, or an old
// header whose fields read and, in the binary form, whose name ends where
// its size says. Two bytes of magic alone turn up too often in other data.
bool StartsCpioArchive(const unsigned char* head, size_t length);

}  // namespace kestrel::tar
