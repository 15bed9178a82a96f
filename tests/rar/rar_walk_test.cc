// Whole walks over archives made by tests/rar/make_fixtures.py: result
// codes, names, and every extracted file against `unrar p`.
#include <gtest/gtest.h>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

const unsigned kNoLimit = 0xFFFFFFFFu;

struct WalkCase {
  const char* archive;
  unsigned limit;
  std::vector<int> codes;
  std::vector<std::string> entries;  // entry-name buffer per non-final step
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.archive << " limit " << c.limit; }

std::string UnrarEntry(const std::string& archive, const std::string& entry) {
  ScratchDir out;
  std::string name = entry;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  const std::string file = out / "entry";
  Run("unrar p -inul -p- " + Quoted(archive) + " " + Quoted(name) + " > " + Quoted(file));
  return ReadFile(file);
}

class RarWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(RarWalkTest, ReportsEveryEntryAndExtractsWhatUnrarExtracts) {
  const WalkCase& c = GetParam();
  ScratchDir temp;
  const std::string archive = Fixture(c.archive);
  const WalkResult walk = WalkArchive(kRarExports, archive, temp.path(), c.limit, 64);
  ASSERT_TRUE(walk.opened);
  EXPECT_EQ(Codes(walk), c.codes);
  ASSERT_LE(c.entries.size(), walk.steps.size());
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const Step& step = walk.steps[i];
    EXPECT_EQ(step.entry, c.entries[i]) << "step " << i;
    EXPECT_EQ(step.has_file, step.code == RESULT_OK) << "step " << i << ": a file remains only after OK";
    EXPECT_EQ(step.temp.rfind("rar", 0), 0u) << "step " << i << ": " << step.temp;
    if (step.code == RESULT_OK) {
      EXPECT_EQ(step.data, UnrarEntry(archive, step.entry)) << step.entry;
    }
  }
  EXPECT_TRUE(walk.closed);
  EXPECT_TRUE(temp.Files().empty());
}

const int OK = RESULT_OK;
const int END = RESULT_END_OF_ARCHIVE;

INSTANTIATE_TEST_SUITE_P(
    Archives, RarWalkTest,
    testing::Values(
        // Directories, old-style (attribute 0x10 before version 2.0) included,
        // are never reported; the attribute alone marks none from 2.0 on.
        WalkCase{"plain.rar", kNoLimit, {OK, OK, OK, OK, END},
                 {"docs\\readme.txt", "empty.txt", "attr-dir.txt", "unix.txt"}},
        WalkCase{"limits.rar", 100,
                 {OK, RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_TOO_LARGE, OK, END},
                 {"exact.bin", "over.bin", "unknown-size.bin", "huge.bin", "small.bin"}},
        // Unknown and 4 GiB sizes are too large whatever the limit.
        WalkCase{"limits.rar", kNoLimit, {OK, OK, RESULT_TOO_LARGE, RESULT_TOO_LARGE, OK, END}, {}},
        WalkCase{"limits.rar", 0,
                 {RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_TOO_LARGE, END}, {}},
        // Encrypted comes before too large.
        WalkCase{"encrypted.rar", 40, {RESULT_ENCRYPTED, RESULT_ENCRYPTED, OK, END},
                 {"secret.txt", "secret-big.txt", "plain.txt"}},
        WalkCase{"damaged-data.rar", kNoLimit, {RESULT_CRC_ERROR, RESULT_CRC_ERROR, OK, END},
                 {"bad-crc.txt", "short.txt", "fine.txt"}},
        // The library reads on over a file header whose check fails and tells
        // of the damage only at the end of the walk.
        WalkCase{"bad-header-crc.rar", kNoLimit, {OK, OK, OK, RESULT_FAILURE, END},
                 {"before.txt", "damaged-header.txt", "after.txt"}},
        WalkCase{"bad-main-header-crc.rar", kNoLimit, {OK, RESULT_FAILURE, END}, {"inside.txt"}},
        WalkCase{"unknown-version.rar", kNoLimit, {RESULT_FAILURE, RESULT_FAILURE, OK, END},
                 {"v36.bin", "v10.bin", "known.txt"}},
        WalkCase{"empty.rar", kNoLimit, {END}, {}},
        WalkCase{"dirs-only.rar", kNoLimit, {END}, {}},
        WalkCase{"no-end-block.rar", kNoLimit, {OK, END}, {"last.txt"}},
        WalkCase{"sfx.exe", kNoLimit, {OK, END}, {"inside-sfx.txt"}},
        // Non-solid sets: the last entry of the volume opened is extracted
        // whole from the following volumes, and the walk ends there. A part
        // continued from an earlier volume is passed over.
        WalkCase{"set.part1.rar", kNoLimit, {OK, OK, END}, {"a.txt", "b.txt"}},
        WalkCase{"set.part2.rar", kNoLimit, {OK, OK, END}, {"c.txt", "d.txt"}},
        WalkCase{"set.part3.rar", kNoLimit, {OK, END}, {"e.txt"}},
        WalkCase{"set.part1.rar", 100, {OK, RESULT_TOO_LARGE, END}, {"a.txt", "b.txt"}},
        WalkCase{"old.rar", kNoLimit, {OK, OK, END}, {"a.txt", "b.txt"}},
        WalkCase{"old.r00", kNoLimit, {OK, OK, END}, {"c.txt", "d.txt"}},
        WalkCase{"orphan.part2.rar", kNoLimit, {OK, END}, {"c.txt"}},
        // A solid set from its first volume goes on through the volumes its
        // entries continue into; over-limit entries are passed over on the way.
        WalkCase{"solid.part1.rar", kNoLimit, {OK, OK, OK, OK, OK, END}, {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}},
        WalkCase{"solid.part1.rar", 100, {OK, RESULT_TOO_LARGE, OK, RESULT_TOO_LARGE, OK, END},
                 {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}},
        WalkCase{"solid-break.part1.rar", kNoLimit, {OK, END}, {"s1.txt"}},
        // RAR 5.0, written by the rar tool.
        WalkCase{"rar5-m3.rar", kNoLimit, {OK, OK, OK, OK, END}, {"text.txt", "noise.bin", "empty.txt", "deep.txt"}},
        WalkCase{"rar5-m3.rar", 30000, {RESULT_TOO_LARGE, OK, OK, OK, END}, {}},
        WalkCase{"rar5-m3.rar", 29999, {RESULT_TOO_LARGE, RESULT_TOO_LARGE, OK, OK, END}, {}},
        WalkCase{"rar5-solid.rar", kNoLimit, {OK, OK, OK, OK, END}, {"deep.txt", "empty.txt", "text.txt", "noise.bin"}},
        // An over-limit entry of a solid stream is decoded without output,
        // so the entries after it decode normally.
        WalkCase{"rar5-solid.rar", 34000, {OK, OK, RESULT_TOO_LARGE, OK, END},
                 {"deep.txt", "empty.txt", "text.txt", "noise.bin"}},
        WalkCase{"rar5-encrypted.rar", kNoLimit, {RESULT_ENCRYPTED, OK, END}, {"secret.txt", "plain.txt"}},
        WalkCase{"rar5-vols.part1.rar", kNoLimit, {OK, END}, {"one.bin"}},
        WalkCase{"rar5-vols.part2.rar", kNoLimit, {OK, END}, {"two.txt"}},
        WalkCase{"rar5-solid-vols.part1.rar", kNoLimit, {OK, OK, OK, END}, {"two.txt", "one.bin", "three.bin"}},
        // The library reserves the whole claimed dictionary, untouched.
        WalkCase{"rar5-dictionary-4gib.rar", kNoLimit, {OK, END}, {"small.txt"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return CaseName(info.param.archive, info.param.limit); });

TEST(RarOpen, RefusesWhatCannotBeWalked) {
  ScratchDir temp;
  WriteFile(temp / "text.rar", "just some text, no archive\n");
  for (const std::string& path :
       {Fixture("headers-encrypted.rar"), Fixture("rar5-headers-encrypted.rar"), temp / "text.rar",
        temp / "missing.rar", temp.path()}) {
    EXPECT_EQ(RAR_OpenArchive(path.c_str(), temp.path().c_str(), kNoLimit), nullptr) << path;
  }
  EXPECT_TRUE(temp.Files() == std::vector<std::string>{"text.rar"});
}

}  // namespace
}  // namespace kestrel::test
