// Whole walks over archives made by the arj tool and by byte-exact builders:
// result codes, names, and every extracted file against what `arj e`
// extracted (tests/arj/make_fixtures.py).
#include <gtest/gtest.h>

#include <map>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

constexpr unsigned kNoLimit = 0xFFFFFFFFu;
const std::string kSizeNames[] = {"size-0.txt",     "size-1.txt",     "size-26623.txt", "size-26624.txt",
                                  "size-26625.txt", "size-32767.txt", "size-32768.txt", "size-32769.txt",
                                  "noise.bin"};

// In a case's entries: a call that names no entry (a damaged header).
const std::string kUnnamed;

struct WalkCase {
  const char* archive;
  unsigned limit;
  std::vector<int> codes;             // per call; the walk stops after as many calls
  std::vector<std::string> entries;   // entry-name buffer per call that names an entry
  std::map<std::string, std::string> expected = {};  // data of built entries the arj tool cannot read
  const char* reference = nullptr;  // an intact archive arj extracted instead, as it stops at the damage
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.archive << " limit " << c.limit; }

std::string BareName(const std::string& entry) {
  const size_t slash = entry.find_last_of("\\/");
  return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

class ArjWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(ArjWalkTest, ReportsEveryEntryAndExtractsWhatArjExtracts) {
  const WalkCase& c = GetParam();
  ScratchDir temp;
  const WalkResult walk = WalkArchive(kArjExports, Fixture(c.archive), temp.path(), c.limit, c.codes.size());
  ASSERT_TRUE(walk.opened);
  EXPECT_EQ(Codes(walk), c.codes);
  // What arj extracted, by bare file name, unless the case gives the data.
  std::map<std::string, std::string> reference = c.expected;
  bool extracted = false;
  for (size_t i = 0; i < walk.steps.size() && i < c.entries.size(); ++i) {
    const Step& step = walk.steps[i];
    if (c.entries[i] != kUnnamed) {
      EXPECT_EQ(step.entry, c.entries[i]) << "step " << i;
    }
    EXPECT_EQ(step.has_file, step.code == RESULT_OK) << "step " << i << ": a file remains only after OK";
    if (step.code != RESULT_OK) continue;
    if (reference.empty() && !extracted) {
      reference = ReferenceFiles(c.reference != nullptr ? c.reference : c.archive);
      extracted = true;
    }
    const auto expected = reference.find(BareName(step.entry));
    ASSERT_NE(expected, reference.end()) << step.entry;
    EXPECT_TRUE(step.data == expected->second) << step.entry << ": " << step.data.size() << " bytes, expected "
                                               << expected->second.size();
  }
  EXPECT_TRUE(walk.closed);
  EXPECT_TRUE(temp.Files().empty());
}

std::vector<int> Repeat(int code, size_t times, std::vector<int> tail = {}) {
  std::vector<int> codes(times, code);
  codes.insert(codes.end(), tail.begin(), tail.end());
  return codes;
}

std::vector<WalkCase> MethodCases() {
  std::vector<WalkCase> cases;
  static const char* kArchives[] = {"m0-sizes.arj", "m1-sizes.arj", "m2-sizes.arj", "m3-sizes.arj",
                                    "m4-sizes.arj"};
  for (const char* archive : kArchives) {
    cases.push_back({archive, kNoLimit, Repeat(RESULT_OK, 9, {RESULT_END_OF_ARCHIVE}),
                     std::vector<std::string>(std::begin(kSizeNames), std::end(kSizeNames))});
  }
  cases.push_back({"big-m1.arj", kNoLimit, {RESULT_OK, RESULT_END_OF_ARCHIVE}, {"big.txt"}});
  cases.push_back({"big-m4.arj", kNoLimit, {RESULT_OK, RESULT_END_OF_ARCHIVE}, {"big.txt"}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Methods, ArjWalkTest, testing::ValuesIn(MethodCases()));

const std::string kFine = "fine entry\n";

INSTANTIATE_TEST_SUITE_P(
    Archives, ArjWalkTest,
    testing::Values(
        WalkCase{"limit.arj",
                 100,
                 {RESULT_OK, RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"exact.bin", "over.bin", "small.bin"}},
        WalkCase{"limit.arj",
                 0,
                 {RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE},
                 {"exact.bin", "over.bin", "small.bin"}},
        WalkCase{"garbled.arj",
                 kNoLimit,
                 {RESULT_ENCRYPTED, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"secret.txt", "after.txt"}},
        // Directories, labels and special files are passed over silently;
        // text entries are extracted as stored, as arj extracts them.
        WalkCase{"with-directory.arj", kNoLimit, {RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE}, {}},
        WalkCase{"text-mode.arj",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"lines.txt", "script.bat"}},
        WalkCase{"types-passed-over.arj",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"note.txt", "fine.txt"},
                 {{"note.txt", "text\n"}, {"fine.txt", kFine}}},
        WalkCase{"only-end.arj", kNoLimit, {RESULT_END_OF_ARCHIVE}, {}},
        WalkCase{"header-2600.arj",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"big-header.txt", "fine.txt"},
                 {{"big-header.txt", "big header\n"}, {"fine.txt", kFine}}},
        // A wrong extended-header check value is recorded, yet the entry is fine.
        WalkCase{"ext-bad-crc.arj",
                 kNoLimit,
                 {RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"ext.txt", "ext-one.txt"},
                 {{"ext.txt", "extended header\n"}, {"ext-one.txt", "size one\n"}}},
        WalkCase{"chapter-251.arj", kNoLimit, {RESULT_OK, RESULT_END_OF_ARCHIVE}, {"fine.txt"}, {{"fine.txt", kFine}}},
        WalkCase{"type-8.arj",
                 kNoLimit,
                 {RESULT_FAILURE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"odd-type.bin", "fine.txt"},
                 {{"fine.txt", kFine}}},
        WalkCase{"methods-8-9-10.arj",
                 kNoLimit,
                 {RESULT_FAILURE, RESULT_FAILURE, RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"m8.bin", "m9.bin", "m10-empty.bin", "m10-data.bin", "fine.txt"},
                 {{"m10-empty.bin", ""}, {"fine.txt", kFine}}},
        WalkCase{"refused.arj",
                 kNoLimit,
                 {RESULT_FAILURE, RESULT_FAILURE, RESULT_FAILURE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"m5.bin", "new.bin", "m4-v1.bin", "fine.txt"},
                 {{"fine.txt", kFine}}},
        WalkCase{"garbage-method1.arj",
                 kNoLimit,
                 {RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"garbage.bin", "fine.txt"},
                 {{"fine.txt", kFine}}},
        WalkCase{"garbage-method4.arj",
                 kNoLimit,
                 {RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"garbage.bin", "fine.txt"},
                 {{"fine.txt", kFine}}},
        WalkCase{"resume-offset.arj",
                 kNoLimit,
                 {RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"resumed.txt"},
                 {{"resumed.txt", std::string(1000, '\0') + "after the gap\n"}}},
        // The gap before a resumed entry's data counts against the limit.
        WalkCase{"resume-offset.arj", 1013, {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"resumed.txt"}},
        // OEM names are converted (code page 437 0x82 is e acute, 0xE9 in
        // 1252) unless the main header marks them as ANSI.
        WalkCase{"oem-names.arj",
                 kNoLimit,
                 {RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"caf\xE9.txt"},
                 {{"caf\xE9.txt", "cafe\n"}}},
        WalkCase{"ansi-names.arj",
                 kNoLimit,
                 {RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"caf\x82.txt"},
                 {{"caf\x82.txt", "cafe\n"}}},
        // A stored copy stops at the original size, which the limit admits;
        // the compressed bytes behind it fail the data check.
        WalkCase{"stored-swollen.arj",
                 1000,
                 {RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"swollen.bin", "fine.txt"},
                 {{"fine.txt", kFine}}},
        // Damage where a header was expected fails that call; the walk goes
        // on at the next header that checks out, or ends.
        WalkCase{"bad-header-crc.arj",
                 kNoLimit,
                 {RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {kUnnamed, "fine.txt"},
                 {{"fine.txt", kFine}}},
        WalkCase{"header-2601.arj",
                 kNoLimit,
                 {RESULT_FAILURE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {kUnnamed, "fine.txt"},
                 {{"fine.txt", kFine}}},
        WalkCase{"damaged-first-header.arj", kNoLimit, {RESULT_CRC_ERROR, RESULT_END_OF_ARCHIVE}, {}},
        WalkCase{"damaged-third-header.arj",
                 kNoLimit,
                 Repeat(RESULT_OK, 2, Repeat(RESULT_CRC_ERROR, 1, Repeat(RESULT_OK, 6, {RESULT_END_OF_ARCHIVE}))),
                 {"size-0.txt", "size-1.txt", kUnnamed, "size-26624.txt", "size-26625.txt", "size-32767.txt",
                  "size-32768.txt", "size-32769.txt", "noise.bin"},
                 {},
                 "m1-sizes.arj"},
        // Near-headers every few bytes behind the damage would cost far more
        // checking than reading: the search gives up and the walk ends.
        WalkCase{"damaged-then-decoys.arj", kNoLimit, {RESULT_CRC_ERROR, RESULT_END_OF_ARCHIVE}, {}},
        WalkCase{"truncated-header.arj", kNoLimit, {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {}},
        WalkCase{"no-end-marker.arj",
                 kNoLimit,
                 {RESULT_OK, RESULT_FAILURE, RESULT_END_OF_ARCHIVE},
                 {"fine.txt"},
                 {{"fine.txt", kFine}}},
        // Stored data cut short by the end of the file: copying stops there.
        WalkCase{"short-stored.arj", kNoLimit, {RESULT_FAILURE, RESULT_FAILURE, RESULT_END_OF_ARCHIVE},
                 {"short.bin"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return CaseName(info.param.archive, info.param.limit); });

TEST(ArjOpen, RefusesFilesThatAreNotArjArchives) {
  ScratchDir temp;
  WriteFile(temp / "late.arj", "MZ" + ReadFile(Fixture("built-plain.arj")));
  for (const std::string& path : {Fixture("not-arj.arj"), Fixture("size-zero-main.arj"), temp / "late.arj",
                                  temp / "missing.arj", temp.path()}) {
    EXPECT_EQ(ARJ_OpenArchive(path.c_str(), temp.path().c_str(), kNoLimit), nullptr) << path;
  }
}

}  // namespace
}  // namespace kestrel::test
