// Creating one directory, as the TAR family does along its temporary path.
#pragma once

namespace kestrel::platform {

// Creates the directory with the process's default permissions. Reports
// nothing: an existing directory or one that cannot be made is passed over.
void MakeDirectory(const char* path);

}  // namespace kestrel::platform
