// The process's time zone: on Windows the system's, on POSIX systems as the
// runtime library sets it from the environment.
#pragma once

namespace kestrel::platform {

// Seconds west of UTC of standard time.
long TimeZoneSecondsWest();

// Whether the zone has daylight saving time at all.
bool TimeZoneHasDaylightSaving();

}  // namespace kestrel::platform
