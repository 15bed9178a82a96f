// Where the payload of an RPM package starts: behind the 96-byte lead, the
// signature header and the main header.
#pragma once

#include <cstdint>

namespace kestrel::tar {

// The payload's byte offset; -1 when the file is not an RPM package or its
// headers are malformed; 0 when the file cannot be opened or an old-style
// signature cannot be skipped.
int64_t RpmPayloadOffset(const char* path);

}  // namespace kestrel::tar
