/*
 * Applies DOS attribute bits to a file.
 */
#include "platform/dos_attributes.h"

#include <windows.h>

namespace kestrel::platform {

bool ApplyDosAttributes(const char* path, unsigned attributes) {
  const DWORD kept = attributes & (kDosAttributeReadOnly | kDosAttributeHidden | kDosAttributeSystem |
                                   kDosAttributeArchive);
  // With none of the four bits kept, the file is made normal and loses its old attributes.
  return SetFileAttributesA(path, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL) != 0;
}

}  // namespace kestrel::platform
