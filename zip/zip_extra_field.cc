/*
 * Walks the block field by field, stepping past each four-byte header and its recorded data size.
 */
#include "zip/zip_extra_field.h"

#include "zip/zip_record_fields.h"

namespace kestrel::zip {
namespace {

constexpr size_t kFieldHeaderSize = 4;  // id and data size

}  // namespace

const uint8_t* FindExtraField(const uint8_t* extra, size_t size, uint16_t id, size_t* data_size) {
  size_t at = 0;
  // at never passes size, so this subtraction cannot wrap: each step is first checked against the
  // bytes left.
  while (size - at >= kFieldHeaderSize) {
    const uint16_t field_id = Field16(extra + at);
    const size_t length = Field16(extra + at + 2);
    if (length > size - at - kFieldHeaderSize) return nullptr;
    if (field_id == id) {
      *data_size = length;
      return extra + at + kFieldHeaderSize;
    }
    at += kFieldHeaderSize + length;
  }
  return nullptr;
}

}  // namespace kestrel::zip
