// The engine's error codes and the messages that select them. Engine steps
// record an error and go on; only the adapter turns a recorded code into an
// exception.
#pragma once

namespace kestrel::arj {

constexpr int ARJ_ERR_NONE = 0;
constexpr int ARJ_ERR_GENERAL = 2;
constexpr int ARJ_ERR_CRC = 3;
constexpr int ARJ_ERR_DISK_FULL = 5;
constexpr int ARJ_ERR_CANT_OPEN = 6;
constexpr int ARJ_ERR_NO_MEMORY = 8;
constexpr int ARJ_ERR_NOT_ARJ = 9;
constexpr int ARJ_ERR_CHAPTERS = 12;

// The adapter's own outcomes, carried in the same exception.
constexpr int ARJ_STATUS_END = 100;
constexpr int ARJ_STATUS_TOO_LARGE = 101;
constexpr int ARJ_STATUS_GARBLED = 102;

extern const char kMsgOutOfMemory[];
extern const char kMsgOutOfNearMemory[];
extern const char kMsgHeaderCrc[];
extern const char kMsgCrcError[];
extern const char kMsgDiskFull[];
extern const char kMsgNotArj[];
extern const char kMsgChapterLimit[];
extern const char kMsgBadHeader[];
extern const char kMsgCantRead[];
extern const char kMsgBadVolumeSequence[];

// The code a message selects: by the table, 2 for any other text.
int ArjErrorCode(const char* message);

// Records the message's code as callError unless one is recorded already, so
// the first error of an adapter operation decides its code.
void RaiseArjError(const char* message);

}  // namespace kestrel::arj
