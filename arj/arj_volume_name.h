// Names of the volumes of a set: .arj, then .a01 up to .a99.
#pragma once

namespace kestrel::arj {

// Rewrites path in place (same length) to the next volume's name. False,
// leaving path unchanged, when the name has no next volume.
bool NextVolumeName(char* path);

}  // namespace kestrel::arj
