// The process's time zone: on Windows the system's, on POSIX systems as the
// runtime library sets it from the environment.
#pragma once

namespace kestrel::platform {

struct TimeZone {
  long seconds_west = 0;         // of UTC, standard time
  bool daylight_saving = false;  // whether the zone has daylight saving at all
};

// Read afresh on every call (on POSIX systems each reading examines the zone
// file): a caller converting several times reads it once.
TimeZone CurrentTimeZone();

}  // namespace kestrel::platform
