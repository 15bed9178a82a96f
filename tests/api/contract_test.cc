// The shared contract: temporary names, temporary paths and null handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/temp_name.h"
#include "api/temp_path.h"
#include "tests/support/archive_walk.h"

namespace kestrel {
namespace {

TEST(TempName, EachFamilyCountsOnItsOwnAndWraps) {
  const struct {
    Family family;
    const char* prefix;
  } families[] = {{Family::kArj, "arj"},
                  {Family::kCabmscf, "cabmscf"},
                  {Family::kRar, "rar"},
                  {Family::kTar, "tar"},
                  {Family::kZip, "zip"}};
  for (const auto& f : families) SetTempNameCounterForTesting(f.family, 0);
  for (const auto& f : families) EXPECT_EQ(std::string(NextTempName(f.family)), std::string(f.prefix) + "0.tmp");
  EXPECT_STREQ(NextTempName(Family::kZip), "zip1.tmp");
  EXPECT_STREQ(NextTempName(Family::kZip), "zip2.tmp");
  EXPECT_STREQ(NextTempName(Family::kRar), "rar1.tmp") << "another family's names do not move this counter";

  SetTempNameCounterForTesting(Family::kCabmscf, 4294967295u);
  const std::string longest = NextTempName(Family::kCabmscf);
  EXPECT_EQ(longest, "cabmscf4294967295.tmp");
  EXPECT_LT(longest.size(), kHostTempNameCapacity);
  EXPECT_STREQ(NextTempName(Family::kCabmscf), "cabmscf0.tmp");
}

TEST(TempPath, JoinsWithSlashWithinCapacity) {
  const struct {
    const char* dir;
    size_t capacity;
    bool fits;
    const char* expected;
  } cases[] = {
      {"/tmp/scan", 64, true, "/tmp/scan/zip0.tmp"},
      {"/tmp/scan/", 64, true, "/tmp/scan//zip0.tmp"},
      {"C:\\temp\\", 64, true, "C:\\temp\\/zip0.tmp"},
      {"", 64, true, "/zip0.tmp"},
      {"/d", 12, true, "/d/zip0.tmp"},  // exactly fills the buffer with its terminator
      {"/dd", 12, false, ""},
  };
  for (const auto& c : cases) {
    char out[80];
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(JoinTempPath(c.dir, "zip0.tmp", out, c.capacity), c.fits) << c.dir;
    EXPECT_STREQ(out, c.expected) << c.dir;
    EXPECT_EQ(out[c.capacity], 'X') << "nothing written past the capacity";
  }
}

TEST(TempPath, CopyTruncatedAlwaysTerminates) {
  char out[6];
  CopyTruncated(out, sizeof out, "abcdefgh");
  EXPECT_STREQ(out, "abcde");
  CopyTruncated(out, sizeof out, "ab");
  EXPECT_STREQ(out, "ab");
}

TEST(NullHandle, GetCallsFailWithoutWritingAndClosesSucceed) {
  const test::FamilyExports* families[] = {&test::kArjExports, &test::kCabExports, &test::kRarExports,
                                           &test::kTarExports, &test::kZipExports};
  for (const test::FamilyExports* family : families) {
    char entry_name[4096] = "untouched";
    char temp_name[22] = "untouched";
    EXPECT_EQ(family->first(nullptr, entry_name, temp_name), RESULT_FAILURE);
    EXPECT_EQ(family->next(nullptr, entry_name, temp_name), RESULT_FAILURE);
    EXPECT_STREQ(entry_name, "untouched");
    EXPECT_STREQ(temp_name, "untouched");
  }
  EXPECT_TRUE(ARJ_CloseArchive(nullptr));
  EXPECT_TRUE(CABMSCF_CloseArchive(nullptr));
  EXPECT_TRUE(RAR_CloseArchive(nullptr));
  EXPECT_TRUE(TAR_CloseArchive(nullptr));
}

}  // namespace
}  // namespace kestrel
