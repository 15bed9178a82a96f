// The fixed part of a cabinet's header (CFHEADER), as the published cabinet
// format lays it out, for the readers of our own that look at it.
#pragma once

#include <cstddef>

namespace kestrel::cab {

constexpr char kCabinetSignature[4] = {'M', 'S', 'C', 'F'};
// Signature, four reserved or offset words, version, counts, flags, set id
// and cabinet index come before the optional fields.
constexpr size_t kFixedHeaderSize = 36;
constexpr size_t kCabinetSizeAt = 8;
constexpr size_t kFilesOffsetAt = 16;
constexpr size_t kFolderCountAt = 26;
constexpr size_t kFileCountAt = 28;
constexpr size_t kFlagsAt = 30;

}  // namespace kestrel::cab
