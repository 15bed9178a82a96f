// Whole walks over archives made by tests/rar/make_fixtures.py: result
// codes, names, and every extracted file against what `unrar p` extracted
// (tests/rar/make_fixtures.py).
#include <gtest/gtest.h>

#include <map>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

const unsigned kNoLimit = 0xFFFFFFFFu;

// An entry-name buffer that the call left as it was.
const char* const kUnreported = "";

struct WalkCase {
  const char* archive;
  unsigned limit;
  std::vector<int> codes;
  std::vector<std::string> entries;  // entry-name buffer per non-final step, or kUnreported
  // What an extracted entry holds where `unrar p` prints nothing: a link's
  // file holds its target.
  std::map<std::string, std::string> data = {};
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.archive << " limit " << c.limit; }

// What `unrar p` extracted of the entry, which unrar names with "/".
std::string UnrarEntry(const std::string& archive, const std::string& entry) {
  std::string name = entry;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return ReferenceFile(archive, name);
}

bool Untouched(const std::string& buffer) { return buffer.find_first_not_of('#') == std::string::npos; }

class RarWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(RarWalkTest, ReportsEveryEntryAndExtractsWhatUnrarExtracts) {
  const WalkCase& c = GetParam();
  ScratchDir temp;
  const WalkResult walk = WalkArchive(kRarExports, Fixture(c.archive), temp.path(), c.limit, 64);
  ASSERT_TRUE(walk.opened);
  EXPECT_EQ(Codes(walk), c.codes);
  ASSERT_LE(c.entries.size(), walk.steps.size());
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const Step& step = walk.steps[i];
    if (c.entries[i] == kUnreported) {
      EXPECT_TRUE(Untouched(step.entry) && Untouched(step.temp)) << "step " << i << " writes neither buffer";
      continue;
    }
    EXPECT_EQ(step.entry, c.entries[i]) << "step " << i;
    EXPECT_EQ(step.has_file, step.code == RESULT_OK) << "step " << i << ": a file remains only after OK";
    EXPECT_EQ(step.temp.rfind("rar", 0), 0u) << "step " << i << ": " << step.temp;
    if (step.code != RESULT_OK) continue;
    const auto known = c.data.find(step.entry);
    EXPECT_EQ(step.data, known != c.data.end() ? known->second : UnrarEntry(c.archive, step.entry)) << step.entry;
  }
  EXPECT_TRUE(walk.closed);
  EXPECT_TRUE(temp.Files().empty());
}

const int OK = RESULT_OK;
// The Windows library gives a RAR 5.0 link's target with the system's own
// separators.
#ifdef _WIN32
const char kRar5OutsideTarget[] = "..\\outside\\target.txt";
#else
const char kRar5OutsideTarget[] = "../outside/target.txt";
#endif
const int END = RESULT_END_OF_ARCHIVE;
const int ENCRYPTED = RESULT_ENCRYPTED;
const int TOO_LARGE = RESULT_TOO_LARGE;
const int FAILURE = RESULT_FAILURE;
const int NO_MEMORY = RESULT_NO_MEMORY;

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
        // A file header whose check fails is a failure without names, and the
        // walk goes on behind its entry; a damaged main header is no failure.
        WalkCase{"bad-header-crc.rar", kNoLimit, {OK, FAILURE, OK, END}, {"before.txt", kUnreported, "after.txt"}},
        WalkCase{"rar5-bad-header-crc.rar", kNoLimit, {OK, FAILURE, OK, END}, {"one.txt", kUnreported, "three.txt"}},
        WalkCase{"bad-main-header-crc.rar", kNoLimit, {OK, END}, {"inside.txt"}},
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
        // A link's file holds its target; an entry that only names another
        // entry's data (a copy, a hard link) is refused, as is a link whose
        // target cannot be read here (packed) or fails its check.
        WalkCase{"links.rar", kNoLimit, {OK, OK, OK, RESULT_CRC_ERROR, FAILURE, OK, END},
                 {"data.txt", "data_link", "outside_link", "damaged_link", "packed_link", "after.txt"},
                 {{"data_link", "data.txt"}, {"outside_link", "../../outside/target.txt"}}},
        WalkCase{"links.rar", 20, {OK, OK, TOO_LARGE, RESULT_CRC_ERROR, FAILURE, OK, END}, {}},
        WalkCase{"rar5-links.rar", kNoLimit, {OK, FAILURE, OK, OK, OK, FAILURE, END},
                 {"data.txt", "copy.txt", "other.txt", "link", "outside_link", "hard.txt"},
                 {{"link", "data.txt"}, {"outside_link", kRar5OutsideTarget}}},
        // Behind an encrypted entry of a solid stream the library decodes
        // nothing: the rest is reported from the headers.
        WalkCase{"solid-encrypted.rar", kNoLimit, {OK, ENCRYPTED, ENCRYPTED, ENCRYPTED, END},
                 {"a.txt", "b.txt", "c.txt", "d.txt"}},
        WalkCase{"rar5-solid-encrypted.rar", kNoLimit, {ENCRYPTED, ENCRYPTED, END}, {"a.txt", "b.txt"}},
        // Passing over a refused solid entry would decode more than the
        // walk's budget: it and the rest are too large.
        WalkCase{"rar5-solid-over-budget.rar", 1u << 20, {OK, TOO_LARGE, TOO_LARGE, END}, {"a.txt", "zeros.bin", "c.txt"}},
        // Found by fuzzing: the library reserves the whole claimed dictionary
        // before it decodes, so a claim over the cap is refused; in a solid
        // stream nothing behind it can be decoded.
        WalkCase{"rar5-dictionary-4gib.rar", kNoLimit, {NO_MEMORY, END}, {"small.txt"}},
        WalkCase{"rar5-solid-dictionary-4gib.rar", kNoLimit, {NO_MEMORY, NO_MEMORY, END}, {"a.txt", "b.txt"}},
        // Found by fuzzing: the library crashes reading a main header whose
        // metadata record names the archive with no characters. Processing
        // an entry reads the header behind it, so the entry before such a
        // header fails too, and the volume is read no further.
        WalkCase{"rar5-hazard-after-first.rar", kNoLimit, {FAILURE, FAILURE, END}, {"one.txt", kUnreported}},
        WalkCase{"rar5-hazard-vols.part1.rar", kNoLimit, {FAILURE, FAILURE, END}, {"one.bin", kUnreported}},
        WalkCase{"rar5-hazard-behind-end.part1.rar", kNoLimit, {FAILURE, FAILURE, END}, {"one.bin", kUnreported}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return CaseName(info.param.archive, info.param.limit); });

TEST(RarOpen, RefusesWhatCannotBeWalked) {
  ScratchDir temp;
  WriteFile(temp / "text.rar", "just some text, no archive\n");
  for (const std::string& path :
       {Fixture("headers-encrypted.rar"), Fixture("rar5-headers-encrypted.rar"), Fixture("bad-first-header-crc.rar"),
        Fixture("rar5-hazard-main-header.rar"), Fixture("rar5-hazard-first-main-late.rar"),
        Fixture("rar5-hazard-quick-open.rar"),
        temp / "text.rar",
        temp / "missing.rar", temp.path()}) {
    EXPECT_EQ(RAR_OpenArchive(path.c_str(), temp.path().c_str(), kNoLimit), nullptr) << path;
  }
  EXPECT_TRUE(temp.Files() == std::vector<std::string>{"text.rar"});
}

}  // namespace
}  // namespace kestrel::test
