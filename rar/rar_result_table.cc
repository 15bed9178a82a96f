/*
 * Translates the family's internal status into the result code the host sees. A declined entry
 * reports success. A reference status, and any status without its own case (warning, fatal, write
 * error, path too long, needs password), reports a general failure.
 */
#include "include/kestrel.h"
#include "rar/rar_status.h"

namespace kestrel::rar {

int MapRarStatus(int status) {
  switch (status) {
    case RAR_STATUS_OK: return RESULT_OK;
    case RAR_STATUS_CRC_ERROR: return RESULT_CRC_ERROR;
    case RAR_STATUS_OPEN_ERROR: return RESULT_OPEN_ERROR;
    case RAR_STATUS_NO_MEMORY: return RESULT_NO_MEMORY;
    case RAR_STATUS_CREATE_ERROR: return RESULT_CREATE_ERROR;
    case RAR_STATUS_NOT_RAR: return RESULT_BAD_ARCHIVE;
    case RAR_STATUS_END: return RESULT_END_OF_ARCHIVE;
    case RAR_STATUS_SOLID_NOT_FIRST: return RESULT_VOLUME_ORDER;
    case RAR_STATUS_ENCRYPTED: return RESULT_ENCRYPTED;
    case RAR_STATUS_TOO_LARGE: return RESULT_TOO_LARGE;
    case RAR_STATUS_DECLINED: return RESULT_OK;
    case RAR_STATUS_REFERENCE: return RESULT_FAILURE;
    default: return RESULT_FAILURE;
  }
}

}  // namespace kestrel::rar
