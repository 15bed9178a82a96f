// minizip's door to the archive file, given to the library in place of its
// own: the platform layer's binary streams with positions at full width on
// every system, so that the ZIP family reads its archives the way every
// other family does.
#pragma once

#include <minizip/ioapi.h>

namespace kestrel::zip {

// Fills functions with the layer's operations (reading only).
void MakeZipFileFunctions(zlib_filefunc64_def* functions);

}  // namespace kestrel::zip
