// Where the payload of an RPM package starts: behind the 96-byte lead, the
// signature header and the main header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kestrel::tar {

// The payload's byte offset; -1 when the file is not an RPM package or its
// headers are malformed; 0 when the file cannot be opened or an old-style
// signature cannot be skipped.
int64_t RpmPayloadOffset(const char* path);
// The same for a file open at its start (its position is left anywhere).
int64_t RpmPayloadOffset(std::FILE* file);

// Whether a file's first bytes are an RPM package's lead signature.
bool StartsWithRpmLead(const unsigned char* head, size_t length);

}  // namespace kestrel::tar
