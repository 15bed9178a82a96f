// The system's time zone, the same that LocalFileTimeToFileTime applies when
// file times are set, so that the two never disagree.
#include "platform/time_zone.h"

#include <windows.h>

namespace kestrel::platform {
namespace {
constexpr long kSecondsPerMinute = 60;
}

// A zone without daylight saving leaves the month of its change at 0.
TimeZone CurrentTimeZone() {
  TIME_ZONE_INFORMATION information;
  TimeZone zone;
  if (GetTimeZoneInformation(&information) == TIME_ZONE_ID_INVALID) return zone;
  zone.seconds_west = (information.Bias + information.StandardBias) * kSecondsPerMinute;
  zone.daylight_saving = information.DaylightDate.wMonth != 0;
  return zone;
}

}  // namespace kestrel::platform
