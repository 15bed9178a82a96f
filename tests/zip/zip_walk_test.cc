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
  // Content from the builder (expected/<archive>/<step>) rather than from
  // unzip: for names unzip cannot be asked for, methods it cannot decode.
  bool built_reference = false;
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
      const std::string expected =
          c.built_reference ? ReadFile(Fixture("expected/" + std::string(c.archive) + "/" + std::to_string(i)))
                            : ReferenceFile(c.archive, step.entry);
      EXPECT_TRUE(step.data == expected) << step.entry << ": content differs";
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
        // Methods beyond stored and deflate, decoded by the shared
        // decoders and compared with their sources.
        WalkCase{"bzip2-method.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"packed.txt", "plain.txt"}},
        WalkCase{"bzip2.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"text.txt", "noise.bin", "empty.txt", "mixed.bin"},
                 true},
        WalkCase{"zip-tool-bzip2.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"text.txt", "noise.bin", "empty.txt", "mixed.bin"},
                 true},
        WalkCase{"zip64-bzip2.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"text.txt", "noise.bin", "empty.txt", "mixed.bin"},
                 true},
        WalkCase{"lzma.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"text.txt", "noise.bin", "empty.txt", "mixed.bin"},
                 true},
        // Each ends with an entry of two streams back to back.
        WalkCase{"zstd.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"text.txt", "noise.bin", "empty.txt", "mixed.bin", "joined.txt"},
                 true},
        WalkCase{"zstd.zip",
                 5000,
                 {RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE},
                 {"text.txt", "noise.bin", "empty.txt", "mixed.bin", "joined.txt"},
                 true},
        WalkCase{"xz.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"text.txt", "noise.bin", "empty.txt", "mixed.bin", "joined.txt"},
                 true},
        // A stream that asks for more memory than the decoder's ceiling
        // is damaged data; the entry behind it is read.
        WalkCase{"wide-window.zip",
                 kNoLimit,
                 {RESULT_FAILURE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"wide.bin", "after.txt"},
                 true},
        WalkCase{"lzma-huge-dictionary.zip",
                 kNoLimit,
                 {RESULT_FAILURE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"huge.txt", "after.txt"},
                 true},
        WalkCase{"bzip2-garbled.zip",
                 kNoLimit,
                 {RESULT_FAILURE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"garbled.txt", "fine.txt"}},
        WalkCase{"zstd-bad-crc.zip", kNoLimit, {RESULT_CRC_ERROR, RESULT_END_OF_ARCHIVE}, {"damaged.txt"}, true},
        WalkCase{"xz-short.zip", kNoLimit, {RESULT_CRC_ERROR, RESULT_END_OF_ARCHIVE}, {"short.txt"}, true},
        // No library of the distribution decodes deflate64.
        WalkCase{"deflate64-method.zip",
                 kNoLimit,
                 {RESULT_BAD_ARCHIVE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"wide.txt", "plain.txt"}},
        WalkCase{"bad-crc.zip",
                 kNoLimit,
                 {RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"damaged.txt", "fine.txt"}},
        WalkCase{"bad-deflate.zip", kNoLimit, {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"garbage.bin"}},
        // zlib refuses the stream; a laxer inflate gets its verdict.
        WalkCase{"incomplete-code.zip",
                 kNoLimit,
                 {RESULT_FAILURE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"incomplete.bin", "fine.txt"}},
        // A stream that ends cleanly short of its recorded size is damaged.
        WalkCase{"short-stream.zip", kNoLimit, {RESULT_CRC_ERROR, RESULT_END_OF_ARCHIVE}, {"short.txt"}},
        // One whose compressed bytes run out before its end mark fails.
        WalkCase{"cut-deflate.zip",
                 kNoLimit,
                 {RESULT_FAILURE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"cut.txt", "fine.txt"}},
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
        // UTF-8 names, flagged or in the Unicode path field, come out in
        // the ANSI code page; unflagged names stay OEM. Each ill-formed
        // part of a flagged name becomes one '?'.
        WalkCase{"utf8-names.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"\x83-\xfc.txt", "plain.txt", "??.txt"},
                 true},
        // The field speaks for the header's name only when its CRC-32 is
        // that name's and its version is 1.
        WalkCase{"unicode-path.zip",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"\x83-\xfc.txt", "f-u2.txt", "f-u3.txt", "oem\xa3.txt", "bad??.txt"},
                 true},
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
