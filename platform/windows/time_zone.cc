// The system's time zone, the same that LocalFileTimeToFileTime applies when
// file times are set, so that the two never disagree.
#include "platform/time_zone.h"

#include <windows.h>

namespace kestrel::platform {
namespace {
constexpr long kSecondsPerMinute = 60;
}

long TimeZoneSecondsWest() {
  TIME_ZONE_INFORMATION zone;
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  return (zone.Bias + zone.StandardBias) * kSecondsPerMinute;
}

// A zone without daylight saving leaves the month of its change at 0.
bool TimeZoneHasDaylightSaving() {
  TIME_ZONE_INFORMATION zone;
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return false;
  return zone.DaylightDate.wMonth != 0;
}

}  // namespace kestrel::platform
