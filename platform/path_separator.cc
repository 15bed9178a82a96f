#include "platform/path_separator.h"

namespace kestrel::platform {

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

const char* LastPathSeparator(const char* text, size_t length) {
  for (size_t i = length; i > 0; --i) {
    if (IsPathSeparator(text[i - 1])) return text + i - 1;
  }
  return nullptr;
}

}  // namespace kestrel::platform
