/*
 * Steps an archive path to the next volume's name by rewriting the three characters after its last
 * dot.
 */
#include "arj/arj_volume_name.h"

#include <cstring>

namespace kestrel::arj {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool NextVolumeName(char* path) {
  char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return false;
  char* extension = dot + 1;
  // Only an exact lowercase "arj" starts the numbered run, so "ARJ" has no next volume.
  if (std::strcmp(extension, "arj") == 0) {
    std::memcpy(extension, "a01", 3);
    return true;
  }
  if (std::strlen(extension) != 3 || extension[0] != 'a' || !IsDigit(extension[1]) || !IsDigit(extension[2])) {
    return false;
  }
  const int number = (extension[1] - '0') * 10 + (extension[2] - '0');
  // a00 is not a volume name and a99 is the last one; a09 becomes a10 by carrying into the tens
  // digit.
  if (number == 0 || number == 99) return false;
  extension[1] = static_cast<char>('0' + (number + 1) / 10);
  extension[2] = static_cast<char>('0' + (number + 1) % 10);
  return true;
}

}  // namespace kestrel::arj
