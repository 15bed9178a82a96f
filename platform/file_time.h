// Setting a file's last-write time from a DOS date and time in local time.
#pragma once

#include <cstdint>

namespace kestrel::platform {

// dosDateTime packs the year since 1980 (bits 25-31), month, day, hour,
// minute and seconds / 2 (bits 0-4). Only the last-write time changes. A
// value that is not a real date and time leaves the file's times as they
// are; returns false then, or when the file's time cannot be set.
bool SetLastWriteTimeFromDos(const char* path, uint32_t dosDateTime);

}  // namespace kestrel::platform
