/*
 * Holds the two name tables both hosts read when loading the library; each loader takes the export
 * table four entries per family, starting at 4 * family.
 */
#include "kestrel_module.h"

const char* const kFamilyNames[kFamilyCount] = {"arj", "cab", "rar", "tar", "zip"};

/* Order matters: the Windows host checks entry N - 1 against ordinal N, so reordering these names
   breaks loading there. */
const char* const kExportNames[kExportCount] = {
    "ARJ_CloseArchive",     "ARJ_GetFirstFile",     "ARJ_GetNextFile",     "ARJ_OpenArchive",
    "CABMSCF_CloseArchive", "CABMSCF_GetFirstFile", "CABMSCF_GetNextFile", "CABMSCF_OpenArchive",
    "RAR_CloseArchive",     "RAR_GetFirstFile",     "RAR_GetNextFile",     "RAR_OpenArchive",
    "TAR_CloseArchive",     "TAR_GetFirstFile",     "TAR_GetNextFile",     "TAR_OpenArchive",
    "ZIP_CloseArchive",     "ZIP_GetFirstFile",     "ZIP_GetNextFile",     "ZIP_OpenArchive",
};
