// Internal status of the ZIP family: minizip's and zlib's values pass through
// unchanged, beside four of the adapter's own.
#pragma once

namespace kestrel::zip {

constexpr int ZIP_STATUS_OK = 0;                     // UNZ_OK
constexpr int ZIP_STATUS_IO_ERROR = -1;              // UNZ_ERRNO; also a failed write
constexpr int ZIP_STATUS_DATA_ERROR = -3;            // Z_DATA_ERROR
constexpr int ZIP_STATUS_NO_MEMORY = -4;             // Z_MEM_ERROR
constexpr int ZIP_STATUS_END_OF_LIST = -100;         // UNZ_END_OF_LIST_OF_FILE; also no entries
constexpr int ZIP_STATUS_BAD_ZIP = -103;             // UNZ_BADZIPFILE
constexpr int ZIP_STATUS_INTERNAL = -104;            // UNZ_INTERNALERROR; also path too long
constexpr int ZIP_STATUS_CRC_ERROR = -105;           // UNZ_CRCERROR; also data cut short
constexpr int ZIP_STATUS_TOO_LARGE = -200;
constexpr int ZIP_STATUS_ENCRYPTED = -201;
constexpr int ZIP_STATUS_NOT_A_ZIP = -202;
constexpr int ZIP_STATUS_CREATE_FAILED = -203;

// The result code the host sees for a status.
int MapZipStatus(int status);

}  // namespace kestrel::zip
