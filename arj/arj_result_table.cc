/*
 * Translates the ARJ layer's error and status codes into the library's result codes.
 */
#include "arj/arj_errors.h"
#include "arj/arj_handle.h"
#include "include/kestrel.h"

namespace kestrel::arj {

int MapArjCode(int code) {
  switch (code) {
    case ARJ_ERR_CRC: return RESULT_CRC_ERROR;
    case ARJ_ERR_CANT_OPEN: return RESULT_OPEN_ERROR;
    case ARJ_ERR_NO_MEMORY: return RESULT_NO_MEMORY;
    case ARJ_ERR_NOT_ARJ: return RESULT_BAD_ARCHIVE;
    case ARJ_STATUS_END: return RESULT_END_OF_ARCHIVE;
    case ARJ_STATUS_TOO_LARGE: return RESULT_TOO_LARGE;
    case ARJ_STATUS_GARBLED: return RESULT_ENCRYPTED;
    // Any code not listed above becomes RESULT_FAILURE.
    default: return RESULT_FAILURE;
  }
}

}  // namespace kestrel::arj
