#include "platform/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace kestrel::platform {
namespace {

constexpr int kDosBaseYear = 1980;
constexpr int kTmBaseYear = 1900;

bool DosToTm(uint32_t dos, std::tm* out) {
  const int year = static_cast<int>(dos >> 25) + kDosBaseYear;
  const int month = static_cast<int>((dos >> 21) & 0x0F);
  const int day = static_cast<int>((dos >> 16) & 0x1F);
  const int hour = static_cast<int>((dos >> 11) & 0x1F);
  const int minute = static_cast<int>((dos >> 5) & 0x3F);
  const int second = static_cast<int>(dos & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kMonthDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return false;
  *out = std::tm{};
  out->tm_year = year - kTmBaseYear;
  out->tm_mon = month - 1;
  out->tm_mday = day;
  out->tm_hour = hour;
  out->tm_min = minute;
  out->tm_sec = second;
  out->tm_isdst = -1;  // the zone's rule for that date decides
  return true;
}

}  // namespace

bool SetLastWriteTimeFromDos(const char* path, uint32_t dosDateTime) {
  std::tm local{};
  if (!DosToTm(dosDateTime, &local)) return false;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return false;
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = seconds;
  return utimensat(AT_FDCWD, path, times, 0) == 0;
}

}  // namespace kestrel::platform
