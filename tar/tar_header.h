// The 512-byte tar header in its ustar and GNU forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::tar {

constexpr size_t kTarBlockSize = 512;

// Sizes from this on (64 TiB) are taken for damage, like negative ones: no
// tar entry a scanner meets is that large, and skipping one would take
// tens of thousands of seeks.
constexpr int64_t kMaxTarEntrySize = int64_t{1} << 46;

// The sum of the header's bytes, the checksum field counted as spaces,
// equals the checksum field read as octal.
bool TarChecksumMatches(const unsigned char* header);

// The size field's digits '0' to '9', each taken as an octal digit, every
// other byte passed over; or, when the field is in base 256, its number,
// and -1 when that does not fit in 64 bits.
int64_t ScanTarSize(const unsigned char* header);

}  // namespace kestrel::tar
