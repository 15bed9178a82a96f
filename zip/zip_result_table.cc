/*
 * Translates the ZIP family's internal statuses into the host's result codes: eight statuses have
 * their own code, and every other value, including IO, data, internal and not-a-zip, becomes
 * RESULT_FAILURE.
 */
#include "include/kestrel.h"
#include "zip/zip_status.h"

namespace kestrel::zip {

int MapZipStatus(int status) {
  switch (status) {
    case ZIP_STATUS_OK: return RESULT_OK;
    case ZIP_STATUS_END_OF_LIST: return RESULT_END_OF_ARCHIVE;
    case ZIP_STATUS_ENCRYPTED: return RESULT_ENCRYPTED;
    case ZIP_STATUS_CRC_ERROR: return RESULT_CRC_ERROR;
    case ZIP_STATUS_BAD_ZIP: return RESULT_BAD_ARCHIVE;
    case ZIP_STATUS_TOO_LARGE: return RESULT_TOO_LARGE;
    case ZIP_STATUS_CREATE_FAILED: return RESULT_CREATE_ERROR;
    case ZIP_STATUS_NO_MEMORY: return RESULT_NO_MEMORY;
    default: return RESULT_FAILURE;
  }
}

}  // namespace kestrel::zip
