/*
 * Maps the engine's message strings to ARJ error codes and records the first one raised per
 * operation. RaiseArjError looks the message up in the table, by address first and then by text,
 * and stores the code in the engine state's callError only while that is still ARJ_ERR_NONE. Text
 * that is in no row selects ARJ_ERR_GENERAL.
 */
#include "arj/arj_errors.h"

#include <cstring>

#include "arj/arj_engine_state.h"

namespace kestrel::arj {

const char kMsgOutOfMemory[] = "Out of memory";
const char kMsgOutOfNearMemory[] = "Out of near memory";
const char kMsgHeaderCrc[] = "Header CRC error!";
const char kMsgCrcError[] = "CRC error!\n";
const char kMsgDiskFull[] = "Can't write file. Disk full?";
const char kMsgNotArj[] = "%s is not an ARJ archive";
const char kMsgChapterLimit[] = "Exceeded chapter limit of %d";
const char kMsgBadHeader[] = "Bad header";
const char kMsgCantRead[] = "Can't read file or unexpected end of file";
const char kMsgBadVolumeSequence[] = "Invalid multiple volume file sequence";

namespace {

struct MessageCode {
  const char* message;
  int code;
};

// Several messages share a code, but each message appears in only one row, so the first matching
// row decides the code.
const MessageCode kMessageCodes[] = {
    {kMsgOutOfMemory, ARJ_ERR_NO_MEMORY},
    {kMsgOutOfNearMemory, ARJ_ERR_NO_MEMORY},
    {kMsgHeaderCrc, ARJ_ERR_CRC},
    {kMsgCrcError, ARJ_ERR_CRC},
    {kMsgDiskFull, ARJ_ERR_DISK_FULL},
    {kMsgNotArj, ARJ_ERR_NOT_ARJ},
    {kMsgChapterLimit, ARJ_ERR_CHAPTERS},
    {kMsgBadHeader, ARJ_ERR_GENERAL},
    {kMsgCantRead, ARJ_ERR_GENERAL},
    {kMsgBadVolumeSequence, ARJ_ERR_GENERAL},
};

}  // namespace

int ArjErrorCode(const char* message) {
  // The engine raises its own constants: their addresses match first.
  for (const MessageCode& row : kMessageCodes) {
    if (row.message == message) return row.code;
  }
  for (const MessageCode& row : kMessageCodes) {
    // A caller that passes its own copy of a message text still finds its row this way; message
    // must not be null, since strcmp reads it.
    if (std::strcmp(row.message, message) == 0) return row.code;
  }
  return ARJ_ERR_GENERAL;
}

void RaiseArjError(const char* message) {
  ArjEngineState& engine = Engine();
  if (engine.callError == ARJ_ERR_NONE) engine.callError = ArjErrorCode(message);
}

}  // namespace kestrel::arj
