#include "platform/time_zone.h"

#include <ctime>

namespace kestrel::platform {

long TimeZoneSecondsWest() {
  tzset();
  return timezone;
}

bool TimeZoneHasDaylightSaving() {
  tzset();
  return daylight != 0;
}

}  // namespace kestrel::platform
