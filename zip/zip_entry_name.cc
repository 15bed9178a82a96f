#include "zip/zip_entry_name.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "zip/zip_extra_field.h"
#include "zip/zip_record_fields.h"

namespace kestrel::zip {
namespace {

constexpr unsigned long kUtf8NamesFlag = 0x0800;
constexpr uint8_t kUnicodePathVersion = 1;
// A version byte and the CRC-32 of the header's name come before the name.
constexpr size_t kUnicodePathNameAt = 5;

// Puts the Unicode path field's name into name when the field is there and
// speaks for the header's name. False, name untouched, otherwise.
bool TakeUnicodePath(const unz_file_info64& info, const uint8_t* extra, char* name, size_t capacity) {
  if (info.size_filename >= capacity) return false;
  size_t size = 0;
  const uint8_t* field = FindExtraField(extra, info.size_file_extra, kUnicodePathFieldId, &size);
  if (field == nullptr || size < kUnicodePathNameAt || field[0] != kUnicodePathVersion) return false;
  const uLong header_crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name),
                                 static_cast<uInt>(info.size_filename));
  if (Field32(field + 1) != header_crc) return false;
  const size_t length = std::min(size - kUnicodePathNameAt, capacity - 1);
  std::memcpy(name, field + kUnicodePathNameAt, length);
  name[length] = '\0';
  return true;
}

}  // namespace

void ConvertEntryName(const unz_file_info64& info, const uint8_t* extra, char* name, size_t capacity) {
  if ((info.flag & kUtf8NamesFlag) != 0 || TakeUnicodePath(info, extra, name, capacity)) {
    platform::Utf8ToAnsi(name, name, capacity);
  } else {
    platform::OemToCharA(name, name);
  }
}

}  // namespace kestrel::zip
