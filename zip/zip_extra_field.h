// Finding one field in a ZIP record's extra field block: a run of fields,
// each a 16-bit id and a 16-bit data size before its data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::zip {

constexpr uint16_t kZip64FieldId = 0x0001;
constexpr uint16_t kUnicodePathFieldId = 0x7075;

// The data of the first field with this id in the block, or null. A field
// that runs past the block ends the search.
const uint8_t* FindExtraField(const uint8_t* extra, size_t size, uint16_t id, size_t* data_size);

}  // namespace kestrel::zip
