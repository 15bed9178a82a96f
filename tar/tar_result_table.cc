#include "include/kestrel.h"
#include "tar/tar_exception.h"
#include "tar/tar_handle.h"

namespace kestrel::tar {

int MapTarError(int32_t code) {
  switch (code) {
    case 0: return RESULT_OK;
    case TARERR_ENCRYPTED: return RESULT_ENCRYPTED;
    case TARERR_DATA_CHECK: return RESULT_CRC_ERROR;
    case TARERR_HEADER_CHECK: return RESULT_CRC_ERROR;
    case TARERR_OPEN: return RESULT_OPEN_ERROR;
    case TARERR_STRUCTURE: return RESULT_BAD_ARCHIVE;
    case TARERR_BAD_FILE: return RESULT_BAD_ARCHIVE;
    case TARERR_MEMORY: return RESULT_NO_MEMORY;  // raised by nothing: memory that runs out gives a failure
    case TARERR_TOO_BIG: return RESULT_TOO_LARGE;
    case TARERR_NO_MORE: return RESULT_END_OF_ARCHIVE;
    default: return RESULT_FAILURE;  // among them TARERR_HEADER_READ and TARERR_EXTRACT
  }
}

}  // namespace kestrel::tar
