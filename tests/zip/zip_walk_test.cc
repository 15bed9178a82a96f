// Whole walks over archives made by the zip tool and python's zipfile:
// result codes, names, and every extracted file against what `unzip -p`
// extracted (tests/zip/make_fixtures.py).
#include <gtest/gtest.h>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

struct WalkCase {
  const char* archive;
  unsigned limit;
  std::vector<int> codes;
  std::vector<std::string> entries;  // entry-name buffer per non-final step
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.archive << " limit " << c.limit; }

class ZipWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(ZipWalkTest, ReportsEveryEntryAndExtractsWhatUnzipExtracts) {
  const WalkCase& c = GetParam();
  ScratchDir temp;
  const std::string archive = Fixture(c.archive);
  const WalkResult walk = WalkArchive(kZipExports, archive, temp.path(), c.limit);
  ASSERT_TRUE(walk.opened);
  EXPECT_EQ(Codes(walk), c.codes);
  for (size_t i = 0; i + 1 < walk.steps.size() && i < c.entries.size(); ++i) {
    const Step& step = walk.steps[i];
    EXPECT_EQ(step.entry, c.entries[i]) << "step " << i;
    EXPECT_EQ(step.has_file, step.code == RESULT_OK) << "step " << i << ": a file remains only after OK";
    if (step.code == RESULT_OK) {
      EXPECT_EQ(step.data, ReferenceFile(c.archive, step.entry)) << step.entry;
    }
  }
  EXPECT_TRUE(walk.closed);
  EXPECT_TRUE(temp.Files().empty());
}

const unsigned kNoLimit = 0xFFFFFFFFu;

INSTANTIATE_TEST_SUITE_P(
    Archives, ZipWalkTest,
    testing::Values(
        WalkCase{"stored.zip", kNoLimit, {RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE}, {"a.txt", "b.bin"}},
        WalkCase{"deflated.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"docs/readme.txt", "empty.txt", "sub/deep/data.bin"}},
        WalkCase{"encrypted.zip",
                 kNoLimit,
                 {RESULT_ENCRYPTED, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"secret.txt", "plain.txt"}},
        // An encrypted entry over the limit is reported as too large.
        WalkCase{"encrypted.zip",
                 20,
                 {RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"secret.txt", "plain.txt"}},
        WalkCase{"limit.zip",
                 100,
                 {RESULT_OK, RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"exact.bin", "over.bin", "small.bin"}},
        WalkCase{"limit.zip",
                 0,
                 {RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE},
                 {"exact.bin", "over.bin", "small.bin"}},
        WalkCase{"dirs-only.zip", kNoLimit, {RESULT_END_OF_ARCHIVE}, {}},
        // A name ending in a backslash is a file, not a directory.
        WalkCase{"backslash-dir.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"folder\\", "file.txt"}},
        WalkCase{"bzip2-method.zip",
                 kNoLimit,
                 {RESULT_BAD_ARCHIVE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"packed.txt", "plain.txt"}},
        WalkCase{"bad-crc.zip",
                 kNoLimit,
                 {RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"damaged.txt", "fine.txt"}},
        WalkCase{"bad-deflate.zip", kNoLimit, {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"garbage.bin"}},
        // A stream that ends cleanly short of its recorded size is damaged.
        WalkCase{"short-stream.zip", kNoLimit, {RESULT_CRC_ERROR, RESULT_END_OF_ARCHIVE}, {"short.txt"}},
        // ZIP64 records as the zip tool forces them: every size in the ZIP64
        // field, the central directory behind a ZIP64 end record and
        // locator. Sizes are compared with the limit as recorded there.
        WalkCase{"zip64.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"docs/readme.txt", "empty.txt", "noise.bin"}},
        WalkCase{"zip64.zip",
                 5000,
                 {RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"docs/readme.txt", "empty.txt", "noise.bin"}},
        // Behind a prefix that the recorded offsets do not count, with the
        // ZIP64 end records and with a plain one.
        WalkCase{"zip64-behind-prefix.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"docs/readme.txt", "empty.txt", "noise.bin"}},
        WalkCase{"zip64-fields-behind-prefix.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"docs/readme.txt", "empty.txt", "noise.bin"}},
        // A size that points into a ZIP64 field too short to hold it: that
        // record is bad, the entries behind it are not.
        WalkCase{"zip64-short-field.zip",
                 kNoLimit,
                 {RESULT_BAD_ARCHIVE, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"docs/readme.txt", "empty.txt", "noise.bin"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return CaseName(info.param.archive, info.param.limit); });

TEST(ZipOpen, RefusesFilesThatAreNotUsableZips) {
  ScratchDir temp;
  WriteFile(temp / "text.txt", "just some text, no archive\n");
  for (const std::string& path : {Fixture("no-entries.zip"), Fixture("truncated.zip"), temp / "text.txt",
                                  temp / "missing.zip", temp.path()}) {
    EXPECT_EQ(ZIP_OpenArchive(path.c_str(), temp.path().c_str(), kNoLimit), nullptr) << path;
  }
}

}  // namespace
}  // namespace kestrel::test
