// Pieces of the engine with no archive around them: time conversion,
// volume names and the error table.
#include <gtest/gtest.h>

#include <cstring>

#include "arj/arj_engine_state.h"
#include "arj/arj_errors.h"
#include "arj/arj_handle.h"
#include "arj/arj_header.h"
#include "arj/arj_volume_name.h"
#include "include/kestrel.h"

namespace kestrel::arj {
namespace {

// Packs a date and time the way the expectations are written: the year less 1980 goes in bits 25
// to 31, the month in 21 to 24, the day in 16 to 20, the hour in 11 to 15, the minute in 5 to 10
// and half the second in 0 to 4. For example, Dos(2020, 9, 13, 12, 26, 40) gives a year field of
// 40 and a second field of 20.
uint32_t Dos(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second) {
  return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) | (second / 2);
}

TEST(UnixTimeToDos, ConvertsInTheGivenZone) {
  struct Case {
    uint32_t unix_time;
    long west;
    bool dst;
    uint32_t dos;
  };
  // The zone moves the hour. A west of 3600 turns 12:26 UTC into 11:26. A west of -3600 with dst
  // set gives 14:26: one hour for the offset and one more for daylight time.
  const Case cases[] = {
      {1600000000, 0, false, Dos(2020, 9, 13, 12, 26, 40)},
      {1600000000, 3600, false, Dos(2020, 9, 13, 11, 26, 40)},
      {1600000000, -3600, true, Dos(2020, 9, 13, 14, 26, 40)},
      {951782400, 0, false, Dos(2000, 2, 29, 0, 0, 0)},      // a leap day of a year divisible by 400
      {978307199, 0, false, Dos(2000, 12, 31, 23, 59, 58)},  // the last second, halved
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnixTimeToDos(c.unix_time, c.west, c.dst), c.dos) << c.unix_time << " west " << c.west;
  }
  // 1970 packs a year field of -10, wrapped to 118 in the top seven bits.
  const uint32_t epoch = UnixTimeToDos(0, 0, false);
  EXPECT_EQ(epoch >> 25, 118u);
  // Below the year field, 1 January at midnight leaves only the month and day bits set.
  EXPECT_EQ(epoch & 0x1FFFFFF, (1u << 21) | (1u << 16));
}

TEST(NextVolumeName, CountsFromArjToA99) {
  struct Case {
    const char* path;
    const char* next;  // nullptr: no next volume
  };
  const Case cases[] = {
      {"set.arj", "set.a01"},         {"dir/set.a01", "dir/set.a02"}, {"set.a09", "set.a10"},
      {"set.a98", "set.a99"},         {"set.a05", "set.a06"},         {"set.a99", nullptr},
      {"set.a00", nullptr},           {"SET.ARJ", nullptr},           {"set.A01", nullptr},
      {"set", nullptr},               {"dir.x/set", nullptr},         {"set.a1", nullptr},
      {"set.a1x", nullptr},           {"set.arjx", nullptr},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // NextVolumeName edits the name in place, so each case starts from a writable copy in a buffer
    // large enough for every path listed.
    std::strcpy(buffer, c.path);
    EXPECT_EQ(NextVolumeName(buffer), c.next != nullptr) << c.path;
    // A name that has no next volume must come back unchanged.
    EXPECT_STREQ(buffer, c.next != nullptr ? c.next : c.path);
  }
}

TEST(ArjErrors, MessagesSelectTheirCodesAndTheFirstErrorWins) {
  EXPECT_EQ(ArjErrorCode(kMsgOutOfNearMemory), ARJ_ERR_NO_MEMORY);
  EXPECT_EQ(ArjErrorCode(kMsgCrcError), ARJ_ERR_CRC);
  EXPECT_EQ(ArjErrorCode(kMsgDiskFull), ARJ_ERR_DISK_FULL);
  EXPECT_EQ(ArjErrorCode(kMsgNotArj), ARJ_ERR_NOT_ARJ);
  EXPECT_EQ(ArjErrorCode(kMsgChapterLimit), ARJ_ERR_CHAPTERS);
  EXPECT_EQ(ArjErrorCode("anything else"), ARJ_ERR_GENERAL);

  // callError lives in the shared engine state, so it is cleared before and after these calls to
  // keep other tests from seeing it. Between the two raises, the second error must leave the first
  // one in place.
  Engine().callError = ARJ_ERR_NONE;
  RaiseArjError(kMsgDiskFull);
  RaiseArjError(kMsgCrcError);
  EXPECT_EQ(Engine().callError, ARJ_ERR_DISK_FULL);
  Engine().callError = ARJ_ERR_NONE;
}

TEST(ArjResultTable, MapsEveryCode) {
  const std::pair<int, int> rows[] = {
      {ARJ_ERR_GENERAL, RESULT_FAILURE},      {ARJ_ERR_CRC, RESULT_CRC_ERROR},
      {ARJ_ERR_DISK_FULL, RESULT_FAILURE},    {ARJ_ERR_CANT_OPEN, RESULT_OPEN_ERROR},
      {ARJ_ERR_NO_MEMORY, RESULT_NO_MEMORY},  {ARJ_ERR_NOT_ARJ, RESULT_BAD_ARCHIVE},
      {ARJ_ERR_CHAPTERS, RESULT_FAILURE},     {ARJ_STATUS_END, RESULT_END_OF_ARCHIVE},
      {ARJ_STATUS_TOO_LARGE, RESULT_TOO_LARGE}, {ARJ_STATUS_GARBLED, RESULT_ENCRYPTED},
      {12345, RESULT_FAILURE},
  };
  // Codes with no row of their own, like 12345, fall back to RESULT_FAILURE, just as disk-full and
  // chapter errors do.
  for (const auto& [code, result] : rows) EXPECT_EQ(MapArjCode(code), result) << code;
}

}  // namespace
}  // namespace kestrel::arj
