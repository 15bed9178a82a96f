#include "tar/numeric_field.h"

#include <limits>

namespace kestrel::tar {
namespace {

constexpr int kHexFieldWidth = 8;

// The value of c as a digit of base, or -1.
int DigitValue(char c, int base) {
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
    const size_t end = i + kHexFieldWidth < length ? i + kHexFieldWidth : length;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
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
    if (i == first_digit) return converted;
    values[converted] = negative ? 0u - value : value;
  }
  return count;
}

}  // namespace kestrel::tar
