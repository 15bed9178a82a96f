// Where a following cabinet of a set is looked for: beside the archive.
#pragma once

#include <cstddef>

namespace kestrel::cab {

// Writes the path of the cabinet named next_name in the archive's
// directory. The directory part ends at the last "/" or backslash, whichever
// comes later; it is joined to the name with "/". An archive path without a
// separator looks in the current directory. False, leaving out empty, when
// the archive path does not fit capacity, the result and its terminator
// pass kFollowingCabinetPathLimit, or the name is empty or has a separator
// of its own (a cabinet's recorded neighbour is a bare file name; anything
// else would lead outside the archive's directory).
bool BuildFollowingCabinetPath(const char* archive_path, const char* next_name, char* out, size_t capacity);

}  // namespace kestrel::cab
