// DOS file attributes on this system: read-only becomes a file without
// write permission; hidden, system and archive have no meaning here and are
// dropped.
#pragma once

namespace kestrel::platform {

constexpr unsigned kDosAttributeReadOnly = 0x01;
constexpr unsigned kDosAttributeHidden = 0x02;
constexpr unsigned kDosAttributeSystem = 0x04;
constexpr unsigned kDosAttributeArchive = 0x20;

// Returns false when the file's permissions could not be changed.
bool ApplyDosAttributes(const char* path, unsigned attributes);

}  // namespace kestrel::platform
