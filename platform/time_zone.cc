/*
 * Refreshes the runtime's zone with tzset, then copies its timezone and daylight globals.
 */
#include "platform/time_zone.h"

#include <ctime>

namespace kestrel::platform {

TimeZone CurrentTimeZone() {
  tzset();
  TimeZone zone;
  zone.seconds_west = timezone;
  zone.daylight_saving = daylight != 0;
  return zone;
}

}  // namespace kestrel::platform
