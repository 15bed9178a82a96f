/*
 * Parses header numbers strictly within a given length: strtol-like signed parsing with clamping,
 * sscanf-like fixed-width hex scanning, GNU base-256 and octal tar fields, and strict decimal.
 * Each parser stops at the first byte that is not a digit of its base. The strict parsers then
 * fail, while the lenient ones keep what they have read.
 */
#include "tar/numeric_field.h"

#include <limits>

namespace kestrel::tar {
namespace {

constexpr int kHexFieldWidth = 8;

// The value of c as a digit of base, or -1.
int DigitValue(char c, int base) {
  // Letters count as 10 to 35 in either case, and any value not below base is refused. So 'g' is
  // -1 in base 16 and '8' is -1 in base 8.
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'z') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z') value = c - 'A' + 10;
  return value < base ? value : -1;
}

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int32_t ParseLong(const char* text, size_t length, int base) {
  size_t i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Wide enough that one more digit cannot overflow before the clamp.
  int64_t magnitude = 0;
  // Pinned at 2^32, the magnitude can never overflow int64, yet it stays past both int32 limits.
  // The clamps below therefore turn "99999999999" into INT32_MAX and "-99999999999" into
  // INT32_MIN.
  constexpr int64_t kBeyondRange = int64_t{1} << 32;
  for (; i < length; ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) break;
    magnitude = magnitude * base + digit;
    if (magnitude > kBeyondRange) magnitude = kBeyondRange;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int ScanHexFields(const char* text, size_t length, uint32_t* values, int count) {
  size_t i = 0;
  for (int converted = 0; converted < count; ++converted) {
    while (i < length && IsBlank(text[i])) ++i;
    // The width of 8 counts from the first byte after the blanks and includes the sign and "0x".
    // So "0x123456789" yields 0x123456.
    const size_t end = i + kHexFieldWidth < length ? i + kHexFieldWidth : length;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
    // The prefix is skipped only when a hex digit follows within the width. Otherwise "0xg" reads
    // as the digit 0 and the scan stops at 'x'.
    if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < end && DigitValue(text[i + 2], 16) >= 0) {
      i += 2;
    }
    uint32_t value = 0;
    const size_t first_digit = i;
    for (; i < end; ++i) {
      const int digit = DigitValue(text[i], 16);
      if (digit < 0) break;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    // A field with no digits ends the scan. Values already stored stay in place, and their count
    // is returned.
    if (i == first_digit) return converted;
    // Negation wraps in unsigned arithmetic, so "-1" stores 0xFFFFFFFF.
    values[converted] = negative ? 0u - value : value;
  }
  return count;
}

bool ParseBase256(const unsigned char* field, size_t length, int64_t* value) {
  if (length == 0 || !IsBase256(field[0])) return false;
  // The first byte's 7 low bits, bit 6 being the sign.
  int64_t number = (field[0] & 0x40) != 0 ? static_cast<int64_t>(field[0] & 0x7F) - 0x80 : field[0] & 0x3F;
  for (size_t i = 1; i < length; ++i) {
    // This test runs before each multiply-and-add could leave int64. It allows for a trailing byte
    // of 0xFF on the positive side; on the negative side only the multiply can overflow.
    if (number > (std::numeric_limits<int64_t>::max() - 0xFF) / 0x100 ||
        number < std::numeric_limits<int64_t>::min() / 0x100) {
      return false;
    }
    number = number * 0x100 + field[i];
  }
  *value = number;
  return true;
}

bool ParseTarNumber(const unsigned char* field, size_t length, int64_t* value) {
  if (length > 0 && IsBase256(field[0])) return ParseBase256(field, length, value);
  size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  int64_t number = 0;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
    // Above INT64_MAX/8, one more octal digit would overflow.
    if (number > (std::numeric_limits<int64_t>::max() >> 3)) return false;
    number = number * 8 + (field[i] - '0');
  }
  while (i < length && field[i] == ' ') ++i;
  // A NUL ends the field unchecked. Any other byte fails, so "12 3" and "128" are both false.
  if (i < length && field[i] != '\0') return false;
  *value = number;
  return true;
}

bool ParseDecimal(const char* text, size_t length, int64_t* value) {
  constexpr size_t kMaxDigits = 18;
  // Eighteen digits stay below 10^18, under INT64_MAX, so the loop needs no overflow check.
  if (length == 0 || length > kMaxDigits) return false;
  int64_t number = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  *value = number;
  return true;
}

}  // namespace kestrel::tar
