// The tag at the start of every handle object. A handle belongs to the
// family that made it; a host that hands it to another family's export (a
// mistake of the host's) would have that family work on an object of
// another type. Each family's handle object therefore begins with the
// family's tag, and the exports answer a handle that lacks their own tag as
// they answer a null handle.
#pragma once

#include <cstdint>
#include <type_traits>

#include "api/family.h"

namespace kestrel {

class HandleTag {
 public:
  explicit HandleTag(Family family) : value_(ValueOf(family)) {}
  static uint32_t ValueOf(Family family);

 private:
  uint32_t value_;
};

// The first base of family F's handle object.
template <Family F>
struct TaggedHandle : HandleTag {
  TaggedHandle() : HandleTag(F) {}
};

// What an open hands the host: the handle object's address, where its tag
// lies. An object with virtual functions would start with their table, so
// handle objects have none.
template <typename Handle>
void* HostHandle(Handle* handle) {
  static_assert(std::is_base_of_v<HandleTag, Handle> && !std::is_polymorphic_v<Handle>,
                "a handle object starts with its tag");
  return handle;
}

// Whether handle points at a handle object of family, by the tag at its
// start; false for a null handle.
bool IsHandleOf(const void* handle, Family family);

}  // namespace kestrel
