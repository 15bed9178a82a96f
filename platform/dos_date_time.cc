/*
 * Splits a packed DOS date and time into fields and rejects any combination that is not a real
 * calendar moment; out is written only on success.
 */
#include "platform/dos_date_time.h"

namespace kestrel::platform {
namespace {
constexpr int kDosBaseYear = 1980;
}

bool UnpackDosDateTime(uint32_t dos, DosDateTime* out) {
  DosDateTime t;
  t.year = static_cast<int>(dos >> 25) + kDosBaseYear;
  t.month = static_cast<int>((dos >> 21) & 0x0F);
  t.day = static_cast<int>((dos >> 16) & 0x1F);
  t.hour = static_cast<int>((dos >> 11) & 0x1F);
  t.minute = static_cast<int>((dos >> 5) & 0x3F);
  // Seconds are stored halved, so 0-29 gives 0-58; 30 and 31 give 60 and 62, which the check below
  // rejects.
  t.second = static_cast<int>(dos & 0x1F) * 2;
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59) return false;
  // February allows 29 here, and the leap test refuses it in other years: 2100 divides by 100 but
  // not 400, so February 29, 2100 fails.
  static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.day > kMonthDays[t.month - 1]) return false;
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  if (t.month == 2 && t.day == 29 && !leap) return false;
  *out = t;
  return true;
}

}  // namespace kestrel::platform
