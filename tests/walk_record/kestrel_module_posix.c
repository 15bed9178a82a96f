/* The POSIX host: dlopen and dlsym, by name (there are no ordinals). */
#include <dlfcn.h>
#include <stdio.h>

#include "kestrel_module.h"

const char* const kDefaultLibrary = KESTREL_SHARED_LIBRARY;

int LoadKestrel(const char* path, FamilyCalls calls[kFamilyCount]) {
  /* RTLD_NOW binds every symbol at load, so a library with unresolved dependencies fails here
     rather than at its first call. */
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == NULL) {
    fprintf(stderr, "walk-record: cannot load %s: %s\n", path, dlerror());
    return -1;
  }
  void* found[kExportCount];
  for (int i = 0; i < kExportCount; ++i) {
    found[i] = dlsym(module, kExportNames[i]);
    /* Loading stops at the first missing export, and calls is left only partly filled. */
    if (found[i] == NULL) {
      fprintf(stderr, "walk-record: %s has no export %s\n", path, kExportNames[i]);
      return -1;
    }
  }
  for (int family = 0; family < kFamilyCount; ++family) {
    /* Family 2 (rar), for example, takes found[8] to found[11]; writing through void** stores each
       object pointer into the function-pointer field without a direct cast. */
    void** four = found + 4 * family; /* Close, GetFirst, GetNext, Open */
    *(void**)&calls[family].close = four[0];
    *(void**)&calls[family].first = four[1];
    *(void**)&calls[family].next = four[2];
    *(void**)&calls[family].open = four[3];
  }
  return 0;
}

/* POSIX stdout writes bytes unchanged, so nothing is needed. */
void UseBinaryOutput(void) {}

void RemoveTempFile(const char* path) { remove(path); }
