// Whether a file could be opened exclusively right now, the test made
// before a damaged output file is removed: a file still open elsewhere, or
// one made read-only, stays on disk (on POSIX systems as on Windows).
#pragma once

namespace kestrel::platform {

bool CanOpenExclusively(const char* path);

}  // namespace kestrel::platform
