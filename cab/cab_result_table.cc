/*
 * Maps internal and libmspack codes to host results: a data-format or checksum error reads as a
 * CRC error, and any unlisted code as plain failure.
 */
#include "cab/cabmscf_exception.h"
#include "include/kestrel.h"

namespace kestrel::cab {

int MapCabmscfCode(int code) {
  switch (code) {
    case CABMSCF_ERR_NO_FILE_TO_OFFER: return RESULT_END_OF_ARCHIVE;
    case MSPACK_ERR_DATAFORMAT: return RESULT_CRC_ERROR;
    case MSPACK_ERR_CHECKSUM: return RESULT_CRC_ERROR;
    case CABMSCF_ERR_TOO_LARGE: return RESULT_TOO_LARGE;
    case MSPACK_ERR_OPEN: return RESULT_OPEN_ERROR;
    case MSPACK_ERR_NOMEMORY: return RESULT_NO_MEMORY;
    default: return RESULT_FAILURE;
  }
}

}  // namespace kestrel::cab
