// The one COM string helper the UnRAR library's Windows code reaches through
// _bstr_t: mingw-w64 declares it in <comutil.h> but ships no library that
// defines it. It converts an ANSI string to a newly allocated BSTR.
#include <comutil.h>

namespace _com_util {

BSTR WINAPI ConvertStringToBSTR(const char* text) {
  if (text == nullptr) return nullptr;
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  BSTR converted = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
  if (converted != nullptr) MultiByteToWideChar(CP_ACP, 0, text, -1, converted, length);
  return converted;
}

}  // namespace _com_util
