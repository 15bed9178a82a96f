// DOS file attributes. Windows sets them as they are; on POSIX systems
// read-only becomes a file without write permission, and hidden, system and
// archive, which have no meaning there, are dropped.
#pragma once

namespace kestrel::platform {

constexpr unsigned kDosAttributeReadOnly = 0x01;
constexpr unsigned kDosAttributeHidden = 0x02;
constexpr unsigned kDosAttributeSystem = 0x04;
constexpr unsigned kDosAttributeArchive = 0x20;

// Returns false when the file's attributes could not be changed.
bool ApplyDosAttributes(const char* path, unsigned attributes);

}  // namespace kestrel::platform
