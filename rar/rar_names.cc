#include "rar/rar_names.h"

#include <cstring>
#include <cwchar>

#include "platform/codepage.h"

namespace kestrel::rar {
namespace {

// How the library marks a name decoded from 8-bit bytes that the process's
// character set could not decode: a mark, then each such byte as a private
// code point above the escape base.
constexpr wchar_t kEscapedNameMark = 0xFFFE;
constexpr wchar_t kEscapedByteBase = 0xE000;
constexpr wchar_t kFirstEscapedByte = 0xE080;
constexpr wchar_t kLastEscapedByte = 0xE0FF;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

void DropPrefix(wchar_t* name, size_t count) {
  const size_t length = std::wcslen(name);
  std::memmove(name, name + count, (length - count + 1) * sizeof(wchar_t));
}

// Everything up to and including the last separator-dot-dot-separator.
bool DropUpToLastParentStep(wchar_t* name) {
  size_t cut = 0;
  for (size_t i = 0; name[i] != 0 && name[i + 1] != 0 && name[i + 2] != 0 && name[i + 3] != 0; ++i) {
    if (IsSeparator(name[i]) && name[i + 1] == L'.' && name[i + 2] == L'.' && IsSeparator(name[i + 3])) {
      cut = i + 4;
    }
  }
  if (cut == 0) return false;
  DropPrefix(name, cut);
  return true;
}

bool DropDrive(wchar_t* name) {
  if (name[0] == 0 || name[1] != L':') return false;
  DropPrefix(name, 2);
  return true;
}

// "\\server\share\rest" leaves "rest".
bool DropServerShare(wchar_t* name) {
  if (name[0] != L'\\' || name[1] != L'\\') return false;
  const wchar_t* server_end = std::wcschr(name + 2, L'\\');
  if (server_end == nullptr) return false;
  const wchar_t* share_end = std::wcschr(server_end + 1, L'\\');
  if (share_end == nullptr) return false;
  DropPrefix(name, static_cast<size_t>(share_end - name) + 1);
  return true;
}

// ".\", "\\\" or "./../" in front; a leading "." or ".." before a name stays.
bool DropLeadingDotsAndSeparators(wchar_t* name) {
  size_t cut = 0;
  for (size_t i = 0; name[i] == L'.' || IsSeparator(name[i]); ++i) {
    if (IsSeparator(name[i])) cut = i + 1;
  }
  if (cut == 0) return false;
  DropPrefix(name, cut);
  return true;
}

// The 8-bit name behind a decoded one, or false for a Unicode name.
bool RecoverNarrowName(const wchar_t* name, char* out, size_t capacity) {
  bool escaped = false;
  size_t length = 0;
  for (; *name != 0; ++name) {
    const wchar_t c = *name;
    if (c == kEscapedNameMark) {
      escaped = true;
      continue;
    }
    unsigned char byte;
    if (c > 0 && c < 0x80) {
      byte = static_cast<unsigned char>(c);
    } else if (escaped && c >= kFirstEscapedByte && c <= kLastEscapedByte) {
      byte = static_cast<unsigned char>(c - kEscapedByteBase);
    } else {
      return false;
    }
    if (length + 1 < capacity) out[length++] = static_cast<char>(byte);
  }
  out[length] = '\0';
  return true;
}

}  // namespace

void CleanArchivedPath(wchar_t* name, size_t capacity) {
  if (capacity == 0) return;
  name[capacity - 1] = 0;
  DropUpToLastParentStep(name);
  for (bool removed = true; removed;) {
    removed = DropDrive(name);
    removed = DropServerShare(name) || removed;
    removed = DropLeadingDotsAndSeparators(name) || removed;
  }
  if (std::wcslen(name) > kMaxReportedNameLength) name[kMaxReportedNameLength] = 0;
}

bool IsUsableName(const char* name) {
  if (name[0] == '\0') return false;
  if (std::strlen(name) > 2 && std::strchr(name + 2, ':') != nullptr) return false;
  return std::strpbrk(name, "?*<>|\"") == nullptr;
}

void ReportedEntryName(const wchar_t* library_name, char* out, size_t capacity) {
  if (capacity == 0) return;
  out[0] = '\0';
  wchar_t units[kNameUnitsCapacity];
  std::wcsncpy(units, library_name, kNameUnitsCapacity - 1);
  units[kNameUnitsCapacity - 1] = 0;
  // The library hands out names with "/" between folders; the names this
  // family reports separate them with "\".
  for (wchar_t* c = units; *c != 0; ++c) {
    if (*c == L'/') *c = L'\\';
  }

  char narrow[kNameUnitsCapacity];
  if (RecoverNarrowName(units, narrow, sizeof narrow)) {
    platform::OemToCharA(narrow, narrow);
  } else {
    wchar_t cleaned[kNameUnitsCapacity];
    std::wmemcpy(cleaned, units, kNameUnitsCapacity);
    CleanArchivedPath(cleaned, kNameUnitsCapacity);
    const bool converted = platform::WideCharToAnsi(cleaned, narrow, sizeof narrow) != 0;
    // The library does not hand out the 8-bit name that stands beside a
    // Unicode one; the Unicode name in the ANSI code page, uncleaned and
    // with "?" for what the code page lacks, takes its place.
    if (!converted || !IsUsableName(narrow)) platform::WideCharToAnsi(units, narrow, sizeof narrow);
  }
  const size_t length = strnlen(narrow, kMaxReportedNameLength);
  const size_t kept = length < capacity - 1 ? length : capacity - 1;
  std::memcpy(out, narrow, kept);
  out[kept] = '\0';
}

}  // namespace kestrel::rar
