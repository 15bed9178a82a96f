// Placeholder until the family's reader lands: opens nothing.
#include "api/family_adapter.h"
#include "include/kestrel.h"

namespace kestrel::tar {

void* OpenArchive(const char*, const char*, unsigned) { return nullptr; }
int GetFirstFile(void*, char*, char*) { return RESULT_FAILURE; }
int GetNextFile(void*, char*, char*) { return RESULT_FAILURE; }
bool CloseArchive(void*) { return true; }

}  // namespace kestrel::tar
