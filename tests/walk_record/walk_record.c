/* kestrel-walk-record: walks archives through the library exactly as a
 * scanning host does and prints one line per call: the result code, the
 * entry-name bytes, the temporary-file name and the SHA-256 of the temporary
 * file (which it then deletes, as a host does). The same program is built
 * for Linux and for Windows; a diff of the two records is the comparison.
 *
 * kestrel-walk-record [--library PATH] [--limit BYTES] [--keep] TEMP_DIR FAMILY:ARCHIVE...
 *
 * --keep leaves the temporary files in TEMP_DIR, for a closer look.
 *
 * FAMILY is arj, cab, rar, tar or zip. Lines:
 *   archive FAMILY ARCHIVE
 *   open null | open handle
 *   first|next CODE name="..." temp="..." sha256=HEX|-
 *   gave up after N calls   (when no end is reported within a host's patience)
 *   close true|false
 * Bytes outside printable ASCII, '"' and '\' are written as \xNN. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestrel_module.h"
#include "sha256.h"

enum {
  kEntryNameSize = 4096, /* what a host supplies, as the contract asks */
  kTempNameSize = 22,
  kMaxCalls = 10000, /* a host gives up on an archive that never ends */
  kExitOk = 0,
  kExitUsage = 2,
  kExitNoLibrary = 3,
};

static void PrintBytes(const char* label, const char* bytes, size_t capacity) {
  printf(" %s=\"", label);
  for (size_t i = 0; i < capacity && bytes[i] != '\0'; ++i) {
    const unsigned char c = (unsigned char)bytes[i];
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
      printf("\\x%02x", c);
    } else {
      putchar(c);
    }
  }
  putchar('"');
}

static int keep_temp_files = 0;

/* Hashes and removes the temporary file the call left, if any. */
static void PrintTempFile(const char* temp_dir, const char* temp_name) {
  char hex[SHA256_HEX_SIZE];
  char path[8192];
  if (temp_name[0] == '\0' || (size_t)snprintf(path, sizeof path, "%s/%s", temp_dir, temp_name) >= sizeof path ||
      Sha256OfFile(path, hex) != 0) {
    printf(" sha256=-\n");
    return;
  }
  printf(" sha256=%s\n", hex);
  if (!keep_temp_files) RemoveTempFile(path);
}

static int Get(int (KESTREL_CALL* call)(KESTREL_HANDLE, char*, char*), const char* label, KESTREL_HANDLE handle,
               const char* temp_dir) {
  static char entry_name[kEntryNameSize];
  static char temp_name[kTempNameSize];
  memset(entry_name, 0, sizeof entry_name);
  memset(temp_name, 0, sizeof temp_name);
  const int code = call(handle, entry_name, temp_name);
  printf("%s %d", label, code);
  PrintBytes("name", entry_name, sizeof entry_name);
  PrintBytes("temp", temp_name, sizeof temp_name);
  PrintTempFile(temp_dir, temp_name);
  return code;
}

/* The archive path buffer is the host's own: the ARJ family may write a
 * following volume's name into it. */
static void Walk(const FamilyCalls* calls, const char* family, const char* archive, const char* temp_dir,
                 unsigned limit) {
  printf("archive %s %s\n", family, archive);
  char* path = malloc(strlen(archive) + 1);
  if (path == NULL) exit(EXIT_FAILURE);
  strcpy(path, archive);
  KESTREL_HANDLE handle = calls->open(path, temp_dir, limit);
  printf("open %s\n", handle == NULL ? "null" : "handle");
  if (handle != NULL) {
    int code = Get(calls->first, "first", handle, temp_dir);
    int calls_made = 1;
    for (; code != RESULT_END_OF_ARCHIVE && calls_made < kMaxCalls; ++calls_made) {
      code = Get(calls->next, "next", handle, temp_dir);
    }
    if (code != RESULT_END_OF_ARCHIVE) printf("gave up after %d calls\n", calls_made);
    printf("close %s\n", calls->close(handle) ? "true" : "false");
  }
  fflush(stdout);
  free(path);
}

static int FamilyIndex(const char* name, size_t length) {
  for (int i = 0; i < kFamilyCount; ++i) {
    if (strlen(kFamilyNames[i]) == length && strncmp(kFamilyNames[i], name, length) == 0) return i;
  }
  return -1;
}

static int Usage(void) {
  fprintf(stderr, "usage: kestrel-walk-record [--library PATH] [--limit BYTES] [--keep] TEMP_DIR FAMILY:ARCHIVE...\n");
  return kExitUsage;
}

int main(int argc, char** argv) {
  const char* library = kDefaultLibrary;
  unsigned limit = 0xFFFFFFFFu;
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
    if (strcmp(argv[i], "--keep") == 0) {
      keep_temp_files = 1;
    } else if (strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
      library = argv[++i];
    } else if (strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
      limit = (unsigned)strtoul(argv[++i], NULL, 10);
    } else {
      return Usage();
    }
  }
  if (argc - i < 2) return Usage();
  const char* temp_dir = argv[i++];

  FamilyCalls calls[kFamilyCount];
  if (LoadKestrel(library, calls) != 0) return kExitNoLibrary;
  UseBinaryOutput();
  for (; i < argc; ++i) {
    const char* colon = strchr(argv[i], ':');
    const int family = colon == NULL ? -1 : FamilyIndex(argv[i], (size_t)(colon - argv[i]));
    if (family < 0) return Usage();
    Walk(&calls[family], kFamilyNames[family], colon + 1, temp_dir, limit);
  }
  return kExitOk;
}
