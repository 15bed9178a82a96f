// On Windows the libraries decode 8-bit names with the system's code-page
// services, which the C runtime's locale does not reach: there is nothing
// to switch.
#include "platform/c_character_set.h"

namespace kestrel::platform {

ScopedCCharacterSet::ScopedCCharacterSet() : previous_(nullptr) {}

ScopedCCharacterSet::~ScopedCCharacterSet() = default;

}  // namespace kestrel::platform
