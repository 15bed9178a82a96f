/* Loading the library as a host does and resolving its twenty exports. */
#ifndef KESTREL_WALK_RECORD_MODULE_H
#define KESTREL_WALK_RECORD_MODULE_H

#include "include/kestrel.h"

enum { kFamilyCount = 5, kExportCount = 20 };

typedef struct {
  KESTREL_HANDLE(KESTREL_CALL* open)(const char*, const char*, unsigned);
  int(KESTREL_CALL* first)(KESTREL_HANDLE, char*, char*);
  int(KESTREL_CALL* next)(KESTREL_HANDLE, char*, char*);
  bool(KESTREL_CALL* close)(KESTREL_HANDLE);
} FamilyCalls;

/* The families in the order of their export names: "arj", "cab", "rar",
 * "tar", "zip". */
extern const char* const kFamilyNames[kFamilyCount];

/* The export names in ordinal order: ordinal N is kExportNames[N - 1]
 * (alphabetical: each family's CloseArchive, GetFirstFile, GetNextFile,
 * OpenArchive). */
extern const char* const kExportNames[kExportCount];

/* Loads the library at path and fills calls, one entry per family; returns
 * 0, or -1 after saying on stderr what failed. */
int LoadKestrel(const char* path, FamilyCalls calls[kFamilyCount]);

/* Makes stdout write bytes as they are (no line-end translation), so that
 * the records of both systems compare byte for byte. */
void UseBinaryOutput(void);

/* Deletes a temporary file as a host does, whatever attributes the entry
 * gave it (Windows deletes no read-only file). */
void RemoveTempFile(const char* path);

/* Where the library is when none is named. */
extern const char* const kDefaultLibrary;

#endif
