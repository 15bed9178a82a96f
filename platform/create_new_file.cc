#include "platform/create_new_file.h"

namespace kestrel::platform {

// "x" opens with O_CREAT | O_EXCL, which also refuses a symbolic link at the
// name, wherever it points; "e" adds O_CLOEXEC. The mode is 0666 narrowed
// by the umask. One system call: an fdopen would ask for the flags again.
std::FILE* CreateNewFile(const char* path) { return std::fopen(path, "wbxe"); }

}  // namespace kestrel::platform
