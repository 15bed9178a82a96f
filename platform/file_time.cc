/*
 * Converts a packed DOS timestamp to local time via UnpackDosDateTime and mktime, then sets only
 * the modification time with utimensat.
 */
#include "platform/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "platform/dos_date_time.h"

namespace kestrel::platform {
namespace {

constexpr int kTmBaseYear = 1900;

std::tm ToTm(const DosDateTime& t) {
  std::tm out{};
  out.tm_year = t.year - kTmBaseYear;
  out.tm_mon = t.month - 1;
  out.tm_mday = t.day;
  out.tm_hour = t.hour;
  out.tm_min = t.minute;
  out.tm_sec = t.second;
  out.tm_isdst = -1;  // the zone's rule for that date decides
  return out;
}

}  // namespace

bool SetLastWriteTimeFromDos(const char* path, uint32_t dosDateTime) {
  DosDateTime parts;
  if (!UnpackDosDateTime(dosDateTime, &parts)) return false;
  std::tm local = ToTm(parts);
  const std::time_t seconds = std::mktime(&local);
  // DOS years start at 1980, so -1 here can only be mktime's failure value, never a real moment.
  if (seconds == static_cast<std::time_t>(-1)) return false;
  struct timespec times[2] = {};
  // UTIME_OMIT leaves the access time untouched; times[1] is the modification time, with zero
  // nanoseconds.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = seconds;
  // Flags 0 follows a symbolic link and sets the time of its target.
  return utimensat(AT_FDCWD, path, times, 0) == 0;
}

}  // namespace kestrel::platform
