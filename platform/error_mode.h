// The process error mode: whether the system shows a box and waits for the
// user when a drive is not ready or a file cannot be opened.
#pragma once

namespace kestrel::platform {

// Sets the process's error mode (Windows' SetErrorMode) and returns the one
// before. Elsewhere there are no such boxes: nothing is set, 0 is returned.
unsigned SetErrorMode(unsigned mode);

}  // namespace kestrel::platform
