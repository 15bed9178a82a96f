// The parts of a DOS date and time: the year since 1980 (bits 25-31),
// month, day, hour, minute and seconds / 2 (bits 0-4), in local time.
#pragma once
#include <cstdint>

namespace kestrel::platform {

struct DosDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// False when the value is not a real date and time (month 13, February 30,
// minute 60 and the like).
bool UnpackDosDateTime(uint32_t dos, DosDateTime* out);

}  // namespace kestrel::platform
