#include "rar/rar_volume_names.h"

#include <cctype>

#include "platform/path_separator.h"

namespace kestrel::rar {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Counts the digits of name[first, last) up by one; false when they all
// ran over (each is '0' then).
bool CountUp(std::string& name, size_t first, size_t last) {
  for (size_t i = last; i > first; --i) {
    if (name[i - 1] != '9') {
      ++name[i - 1];
      return true;
    }
    name[i - 1] = '0';
  }
  return false;
}

}  // namespace

std::string NextVolumeName(const std::string& volume, bool new_numbering) {
  const char* separator = platform::LastDirectorySeparator(volume.data(), volume.size());
  const size_t base = separator == nullptr ? 0 : static_cast<size_t>(separator - volume.data()) + 1;
  const size_t dot = volume.rfind('.');
  if (dot == std::string::npos || dot < base) return std::string();
  std::string next = volume;
  if (new_numbering) {
    size_t first = dot;
    while (first > base && IsDigit(next[first - 1])) --first;
    if (first == dot) return std::string();
    if (!CountUp(next, first, dot)) next.insert(first, 1, '1');
    return next;
  }
  // Old numbering: the first volume's extension, whatever it is, gives way
  // to "r00"; a letter and two digits count up.
  const size_t extension = dot + 1;
  const bool numbered = next.size() - extension == 3 && std::isalpha(static_cast<unsigned char>(next[extension])) &&
                        IsDigit(next[extension + 1]) && IsDigit(next[extension + 2]);
  if (!numbered) return next.substr(0, extension) + "r00";
  if (!CountUp(next, extension + 1, extension + 3)) ++next[extension];
  return next;
}

}  // namespace kestrel::rar
