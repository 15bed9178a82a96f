// Internal status of the RAR family: one integer per call. Values 0 to 9
// and 255 follow the RAR library's own scale of failures; the adapter's
// decisions start at 10.
#pragma once

namespace kestrel::rar {

constexpr int RAR_STATUS_OK = 0;
constexpr int RAR_STATUS_WARNING = 1;        // a file header whose checksum fails, an unknown packing version
constexpr int RAR_STATUS_FATAL = 2;          // a read failure, a next volume that is no archive
constexpr int RAR_STATUS_CRC_ERROR = 3;      // the entry's data does not match its checksum or size
constexpr int RAR_STATUS_WRITE_ERROR = 5;    // the temporary file could not be written
constexpr int RAR_STATUS_OPEN_ERROR = 6;     // the archive could not be opened
constexpr int RAR_STATUS_NO_MEMORY = 8;     // memory ran out, or an entry claims a dictionary over the cap
constexpr int RAR_STATUS_CREATE_ERROR = 9;   // the temporary file could not be created
constexpr int RAR_STATUS_NOT_RAR = 10;
constexpr int RAR_STATUS_END = 11;
constexpr int RAR_STATUS_SOLID_NOT_FIRST = 12;
constexpr int RAR_STATUS_ENCRYPTED = 13;
constexpr int RAR_STATUS_TOO_LARGE = 14;
constexpr int RAR_STATUS_DECLINED = 15;
constexpr int RAR_STATUS_PATH_TOO_LONG = 16;
// The entry holds no data of its own (a file copy or hard link, which
// names an earlier entry), or it is a link whose target cannot be read here.
constexpr int RAR_STATUS_REFERENCE = 17;
constexpr int RAR_STATUS_NEEDS_PASSWORD = 255;  // encrypted headers: nothing can be read

// The result code the host sees for a status.
int MapRarStatus(int status);

}  // namespace kestrel::rar
