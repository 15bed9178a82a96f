/*
 * Passes the process's error mode to the system and returns the mode it replaces.
 */
#include "platform/error_mode.h"

#include <windows.h>

namespace kestrel::platform {

unsigned SetErrorMode(unsigned mode) { return ::SetErrorMode(mode); }

}  // namespace kestrel::platform
