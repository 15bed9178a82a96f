// The Windows services themselves: the system's OEM and ANSI code pages, and
// its best-fit mappings for characters a code page lacks.
#include "platform/codepage.h"

#include <windows.h>

#include <climits>
#include <vector>

namespace kestrel::platform {
namespace {

// The services report a result that does not fit as 0 and leave the
// buffer part-written; the contract keeps it terminated.
template <typename Char>
size_t TerminatedOrZero(int written, Char* destination, size_t capacity) {
  if (written > 0) return static_cast<size_t>(written);
  if (capacity > 0) destination[capacity - 1] = Char{0};
  return 0;
}

int ClampedCapacity(size_t capacity) {
  return capacity > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(capacity);
}

}  // namespace

int OemCodePage() { return static_cast<int>(GetOEMCP()); }

int AnsiCodePage() { return static_cast<int>(GetACP()); }

void OemToCharA(const char* source, char* destination) { ::OemToCharA(source, destination); }

size_t WideCharToAnsi(const wchar_t* source, char* destination, size_t capacity) {
  const int written = WideCharToMultiByte(CP_ACP, 0, source, -1, destination, ClampedCapacity(capacity),
                                          nullptr, nullptr);
  return TerminatedOrZero(written, destination, capacity);
}

size_t AnsiToWideChar(const char* source, wchar_t* destination, size_t capacity) {
  const int written = MultiByteToWideChar(CP_ACP, 0, source, -1, destination, ClampedCapacity(capacity));
  return TerminatedOrZero(written, destination, capacity);
}

// Through wide characters, as the services offer no direct way. Without
// MB_ERR_INVALID_CHARS each ill-formed part becomes U+FFFD, which the ANSI
// conversion turns into its default character. Every UTF-8 byte gives at
// most one wide character, so a source that fits capacity fits the wide
// buffer too.
size_t Utf8ToAnsi(const char* source, char* destination, size_t capacity) {
  if (capacity == 0) return 0;
  std::vector<wchar_t> wide(capacity);
  const int widened = MultiByteToWideChar(CP_UTF8, 0, source, -1, wide.data(), ClampedCapacity(capacity));
  if (widened <= 0) return TerminatedOrZero(0, destination, capacity);
  return WideCharToAnsi(wide.data(), destination, capacity);
}

}  // namespace kestrel::platform
