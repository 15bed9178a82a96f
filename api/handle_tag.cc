/*
 * Gives each family a distinct four-byte tag value and decides whether a handle is a family's own
 * by comparing the first four bytes of the object it points at with that value.
 */
#include "api/handle_tag.h"

#include <cstring>

namespace kestrel {
namespace {

constexpr uint32_t FourCharacters(const char (&text)[5]) {
  return static_cast<uint32_t>(text[0]) | static_cast<uint32_t>(text[1]) << 8 |
         static_cast<uint32_t>(text[2]) << 16 | static_cast<uint32_t>(text[3]) << 24;
}

}  // namespace

uint32_t HandleTag::ValueOf(Family family) {
  switch (family) {
    case Family::kArj: return FourCharacters("Karj");
    case Family::kCabmscf: return FourCharacters("Kcab");
    case Family::kRar: return FourCharacters("Krar");
    case Family::kTar: return FourCharacters("Ktar");
    case Family::kZip: return FourCharacters("Kzip");
  }
  return 0;
}

bool IsHandleOf(const void* handle, Family family) {
  if (handle == nullptr) return false;
  // Read as bytes: the object at handle may be of any family's type.
  uint32_t value = 0;
  // The bytes are compared as the same uint32_t that HandleTag stored from ValueOf, so byte order
  // cancels out.
  std::memcpy(&value, handle, sizeof value);
  return value == HandleTag::ValueOf(family);
}

}  // namespace kestrel
