// The 512-byte tar header in its ustar and GNU forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::tar {

constexpr size_t kTarBlockSize = 512;

// The sum of the header's bytes, the checksum field counted as spaces,
// equals the checksum field read as octal.
bool TarChecksumMatches(const unsigned char* header);

// The size field's digits '0' to '9', each taken as an octal digit, every
// other byte passed over.
int64_t ScanTarSize(const unsigned char* header);

}  // namespace kestrel::tar
