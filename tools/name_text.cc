/*
 * Turns archive entry names and system bytes into text that people and JSON readers can take.
 * AnsiToUtf8 goes through the platform's code page to wide characters and then to UTF-8, and
 * Printable masks control characters in the wide form. ValidUtf8 keeps well-formed UTF-8 and
 * replaces every other byte. Both UTF-8 writers emit through AppendUtf8, and ValidUtf8 checks each
 * position with Utf8SequenceLength.
 */
#include "tools/name_text.h"

#include <vector>

#include "platform/codepage.h"

namespace kestrel::tools {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point in one to four bytes chosen by its range; for example 0xE9 is below 0x800
// and gives 0xC3 0xA9. Callers pass no surrogate and nothing above 0x10FFFF.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 would pass
  // U+10FFFF, so both fall to the final return 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a second byte below 0xA0 would be an overlong form.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After 0xF0 a second byte below 0x90 would be overlong, and after 0xF4 one above 0x8F would
    // pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end is ill-formed, so only its lead byte is replaced and the
  // following bytes are checked again.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::wstring AnsiToWide(const std::string& ansi) {
  // Every ANSI byte is one wide character, so the result always fits.
  std::vector<wchar_t> wide(ansi.size() + 1);
  platform::AnsiToWideChar(ansi.c_str(), wide.data(), wide.size());
  return std::wstring(wide.data());
}

std::string WideToUtf8(const std::wstring& wide) {
  std::string out;
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char32_t>(wide[i]);
    // Where wchar_t is 16 bits wide, characters beyond the first plane come
    // as surrogate pairs.
    if (IsHighSurrogate(c) && i + 1 < wide.size() && IsLowSurrogate(static_cast<char32_t>(wide[i + 1]))) {
      // For example 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) {
      // A surrogate without its partner, or a value past U+10FFFF from a 32-bit wchar_t, becomes
      // U+FFFD.
      c = kReplacement;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

std::string AnsiToUtf8(const std::string& ansi) { return WideToUtf8(AnsiToWide(ansi)); }

std::wstring Printable(std::wstring text) {
  for (wchar_t& c : text) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = L'?';
  }
  return text;
}

std::string ValidUtf8(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = Utf8SequenceLength(bytes, i);
    // Each ill-formed byte gets its own U+FFFD and scanning resumes at the next byte, so "A\xFFB"
    // becomes A, U+FFFD, B.
    if (length == 0) {
      AppendUtf8(kReplacement, &out);
      ++i;
    } else {
      out.append(bytes, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace kestrel::tools
