/* A host of the installed library: counts the entries a ZIP archive yields. */
#include <kestrel.h>
#include <stdio.h>

int main(int argc, char** argv) {
  char archive[4096], entry[KESTREL_ENTRY_NAME_CAPACITY], temp[KESTREL_TEMP_NAME_CAPACITY];
  /* A wrong argument count, or a path of 4096 bytes or more (snprintf then reports the untruncated
     length), ends the program with status 2. */
  if (argc != 3 || snprintf(archive, sizeof archive, "%s", argv[1]) >= (int)sizeof archive) return 2;
  KESTREL_HANDLE handle = ZIP_OpenArchive(archive, argv[2], 1u << 20);
  if (handle == NULL) return 1;
  int extracted = 0;
  /* Only entries that give RESULT_OK are counted; every other code moves on, and only
     RESULT_END_OF_ARCHIVE ends the loop. */
  for (int code = ZIP_GetFirstFile(handle, entry, temp); code != RESULT_END_OF_ARCHIVE;
       code = ZIP_GetNextFile(handle, entry, temp)) extracted += code == RESULT_OK;
  printf("Kestrel %s: %d extracted\n", KESTREL_VERSION_STRING, extracted);
  /* Exit status 0 needs a successful close as well as a finished walk. */
  return ZIP_CloseArchive(handle) ? 0 : 1;
}
