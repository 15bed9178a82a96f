#include "platform/error_mode.h"

namespace kestrel::platform {

unsigned SetErrorMode(unsigned /*mode*/) { return 0; }

}  // namespace kestrel::platform
