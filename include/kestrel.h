/* Kestrel: archive unpacking for file scanners.
 *
 * Each family (ARJ, CABMSCF, RAR, TAR, ZIP) offers four calls: open an
 * archive into a handle, get the first entry, get the next entry until
 * RESULT_END_OF_ARCHIVE, close. Every get call writes one entry's decoded
 * data into a fresh temporary file "<prefix><N>.tmp" in the host's temporary
 * directory and returns one RESULT_* code.
 *
 * Host buffers: the entry-name buffer must hold at least
 * KESTREL_ENTRY_NAME_CAPACITY bytes, the temporary-name buffer at least
 * KESTREL_TEMP_NAME_CAPACITY bytes. The archive path and temporary
 * directory strings must stay valid and unchanged until the close; the ARJ
 * family writes the name of a following volume into the archive-path buffer.
 *
 * Calls into one family must not overlap in time.
 */
#ifndef KESTREL_H
#define KESTREL_H

/* The build reads the project version from these three lines. */
#define KESTREL_VERSION_MAJOR 1
#define KESTREL_VERSION_MINOR 0
#define KESTREL_VERSION_PATCH 0
#define KESTREL_VERSION_STRING "1.0.0"

/* The least the host supplies for the two buffers of every get call. */
#define KESTREL_ENTRY_NAME_CAPACITY 4096
#define KESTREL_TEMP_NAME_CAPACITY 22

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define KESTREL_CALL __stdcall
#else
#define KESTREL_CALL
#endif

/* The Windows library's exports are listed, with their ordinals, in its
 * .def file alone: a dllexport here would add stdcall-decorated names. */
#if defined(KESTREL_BUILDING_LIBRARY) && !defined(_WIN32)
#define KESTREL_API __attribute__((visibility("default")))
#else
#define KESTREL_API
#endif

typedef void* KESTREL_HANDLE;

#define RESULT_OK 0
#define RESULT_END_OF_ARCHIVE 1
#define RESULT_ENCRYPTED 10
#define RESULT_CRC_ERROR 100
#define RESULT_BAD_ARCHIVE 101
#define RESULT_TOO_LARGE 102
#define RESULT_FAILURE 200
#define RESULT_CREATE_ERROR 201
#define RESULT_OPEN_ERROR 202
#define RESULT_NO_MEMORY 203
#define RESULT_VOLUME_ORDER 300

KESTREL_API KESTREL_HANDLE KESTREL_CALL ARJ_OpenArchive(const char* archive_path, const char* temp_dir,
                                                       unsigned size_limit);
KESTREL_API int KESTREL_CALL ARJ_GetFirstFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API int KESTREL_CALL ARJ_GetNextFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API bool KESTREL_CALL ARJ_CloseArchive(KESTREL_HANDLE handle);

KESTREL_API KESTREL_HANDLE KESTREL_CALL CABMSCF_OpenArchive(const char* archive_path, const char* temp_dir,
                                                       unsigned size_limit);
KESTREL_API int KESTREL_CALL CABMSCF_GetFirstFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API int KESTREL_CALL CABMSCF_GetNextFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API bool KESTREL_CALL CABMSCF_CloseArchive(KESTREL_HANDLE handle);

KESTREL_API KESTREL_HANDLE KESTREL_CALL RAR_OpenArchive(const char* archive_path, const char* temp_dir,
                                                       unsigned size_limit);
KESTREL_API int KESTREL_CALL RAR_GetFirstFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API int KESTREL_CALL RAR_GetNextFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API bool KESTREL_CALL RAR_CloseArchive(KESTREL_HANDLE handle);

KESTREL_API KESTREL_HANDLE KESTREL_CALL TAR_OpenArchive(const char* archive_path, const char* temp_dir,
                                                       unsigned size_limit);
KESTREL_API int KESTREL_CALL TAR_GetFirstFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API int KESTREL_CALL TAR_GetNextFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API bool KESTREL_CALL TAR_CloseArchive(KESTREL_HANDLE handle);

KESTREL_API KESTREL_HANDLE KESTREL_CALL ZIP_OpenArchive(const char* archive_path, const char* temp_dir,
                                                       unsigned size_limit);
KESTREL_API int KESTREL_CALL ZIP_GetFirstFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API int KESTREL_CALL ZIP_GetNextFile(KESTREL_HANDLE handle, char* entry_name, char* temp_name);
KESTREL_API bool KESTREL_CALL ZIP_CloseArchive(KESTREL_HANDLE handle);

#ifdef __cplusplus
}
#endif

#endif /* KESTREL_H */
