// The cabinet decompressor's door to files, memory and messages, given to
// the library in place of its default layer. It works as the default does
// (buffered standard files, the C heap, messages on the standard error
// stream) with two differences: the files' buffers are large, since the
// library reads and writes in pieces of a few KiB, and an output file is
// always created new. The
// temporary directory may be shared, so a name that is already taken (a
// file, a directory, a link planted there) is never opened or followed; the
// library then reports MSPACK_ERR_OPEN for that extraction.
#pragma once

#include <mspack.h>

namespace kestrel::cab {

// Fills system with the layer's operations. False when this build and the
// library disagree on the width of file offsets, so the library must not be
// used.
bool MakeCabFileSystem(mspack_system* system);

}  // namespace kestrel::cab
