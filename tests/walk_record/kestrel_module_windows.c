/* The Windows host: LoadLibrary and GetProcAddress. Every export is resolved
 * by name and by ordinal, the two must agree, and the calls use the two
 * kinds alternately, half of them by ordinal. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "kestrel_module.h"

const char* const kDefaultLibrary = "KESTREL_DLL.dll";

static FARPROC Resolve(HMODULE module, int ordinal) {
  const FARPROC by_name = GetProcAddress(module, kExportNames[ordinal - 1]);
  const FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  if (by_name == NULL || by_name != by_ordinal) {
    fprintf(stderr, "walk-record: export %s is not ordinal %d\n", kExportNames[ordinal - 1], ordinal);
    return NULL;
  }
  return ordinal % 2 == 0 ? by_ordinal : by_name;
}

int LoadKestrel(const char* path, FamilyCalls calls[kFamilyCount]) {
  HMODULE module = LoadLibraryA(path);
  if (module == NULL) {
    fprintf(stderr, "walk-record: cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
    return -1;
  }
  /* Held as the generic function pointer type, whence any cast is meant. */
  typedef void (*AnyFunction)(void);
  AnyFunction found[kExportCount];
  for (int ordinal = 1; ordinal <= kExportCount; ++ordinal) {
    found[ordinal - 1] = (AnyFunction)Resolve(module, ordinal);
    if (found[ordinal - 1] == NULL) return -1;
  }
  for (int family = 0; family < kFamilyCount; ++family) {
    AnyFunction* four = found + 4 * family; /* Close, GetFirst, GetNext, Open */
    calls[family].close = (bool(KESTREL_CALL*)(KESTREL_HANDLE))four[0];
    calls[family].first = (int(KESTREL_CALL*)(KESTREL_HANDLE, char*, char*))four[1];
    calls[family].next = (int(KESTREL_CALL*)(KESTREL_HANDLE, char*, char*))four[2];
    calls[family].open = (KESTREL_HANDLE(KESTREL_CALL*)(const char*, const char*, unsigned))four[3];
  }
  return 0;
}

void UseBinaryOutput(void) { _setmode(_fileno(stdout), _O_BINARY); }

void RemoveTempFile(const char* path) {
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path);
}
