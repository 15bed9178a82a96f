#include "platform/codepage.h"

#include <array>

#include "platform/codepage_tables.h"

#ifndef KESTREL_OEM_CODEPAGE
#define KESTREL_OEM_CODEPAGE 437
#endif
#ifndef KESTREL_ANSI_CODEPAGE
#define KESTREL_ANSI_CODEPAGE 1252
#endif

namespace kestrel::platform {
namespace {

constexpr char kDefaultChar = '?';

// The build accepts only code pages that the tables carry.
const char16_t* const kOemUpper = UpperHalfOf(KESTREL_OEM_CODEPAGE);
const char16_t* const kAnsiUpper = UpperHalfOf(KESTREL_ANSI_CODEPAGE);

// Maps a code point to its ANSI byte, or 0 when the ANSI page lacks it.
unsigned char AnsiByteOf(char32_t code_point) {
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  for (int i = 0; i < 128; ++i) {
    if (kAnsiUpper[i] == code_point) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

std::array<unsigned char, 256> BuildOemToAnsi() {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 0x80; ++byte) table[byte] = static_cast<unsigned char>(byte);
  for (int i = 0; i < 128; ++i) {
    const unsigned char ansi = AnsiByteOf(kOemUpper[i]);
    table[0x80 + i] = ansi != 0 ? ansi : kDefaultChar;
  }
  return table;
}

// One code point from a UTF-8 sequence, moving at past it; kIllFormed,
// moving past the maximal ill-formed part (at least the lead byte), when
// the bytes are no well-formed sequence. The terminator is never passed:
// it is no continuation byte.
constexpr char32_t kIllFormed = 0xFFFFFFFF;

char32_t DecodeUtf8(const unsigned char*& at) {
  const unsigned char lead = *at++;
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t code_point = 0;
  // The second byte's range excludes overlong forms, surrogates and values
  // past U+10FFFF; later bytes are any continuation byte.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kIllFormed;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = *at;
    if (next < low || next > high) return kIllFormed;
    code_point = (code_point << 6) | (next & 0x3F);
    ++at;
    low = 0x80;
    high = 0xBF;
  }
  return code_point;
}

}  // namespace

int OemCodePage() { return KESTREL_OEM_CODEPAGE; }
int AnsiCodePage() { return KESTREL_ANSI_CODEPAGE; }

void OemToCharA(const char* source, char* destination) {
  static const std::array<unsigned char, 256> table = BuildOemToAnsi();
  for (;; ++source, ++destination) {
    const unsigned char byte = static_cast<unsigned char>(*source);
    *destination = static_cast<char>(table[byte]);
    if (byte == 0) return;
  }
}

size_t WideCharToAnsi(const wchar_t* source, char* destination, size_t capacity) {
  for (size_t i = 0; i < capacity; ++i) {
    const char32_t code_point = static_cast<char32_t>(source[i]);
    if (code_point == 0) {
      destination[i] = '\0';
      return i + 1;
    }
    const unsigned char ansi = AnsiByteOf(code_point);
    destination[i] = ansi != 0 ? static_cast<char>(ansi) : kDefaultChar;
  }
  if (capacity > 0) destination[capacity - 1] = '\0';
  return 0;
}

size_t AnsiToWideChar(const char* source, wchar_t* destination, size_t capacity) {
  for (size_t i = 0; i < capacity; ++i) {
    const unsigned char byte = static_cast<unsigned char>(source[i]);
    destination[i] = static_cast<wchar_t>(byte < 0x80 ? byte : kAnsiUpper[byte - 0x80]);
    if (byte == 0) return i + 1;
  }
  if (capacity > 0) destination[capacity - 1] = L'\0';
  return 0;
}

// Each code point takes at least one byte and gives exactly one, so the
// writing never overtakes the reading of a shared buffer.
size_t Utf8ToAnsi(const char* source, char* destination, size_t capacity) {
  const auto* at = reinterpret_cast<const unsigned char*>(source);
  for (size_t i = 0; i < capacity; ++i) {
    if (*at == 0) {
      destination[i] = '\0';
      return i + 1;
    }
    const char32_t code_point = DecodeUtf8(at);
    const unsigned char ansi = code_point == kIllFormed ? 0 : AnsiByteOf(code_point);
    destination[i] = ansi != 0 ? static_cast<char>(ansi) : kDefaultChar;
  }
  if (capacity > 0) destination[capacity - 1] = '\0';
  return 0;
}

}  // namespace kestrel::platform
