// Whole walks over cabinets made by gcab and by the byte-exact builder:
// result codes, names, and every extracted file against what cabextract
// extracted (tests/cab/make_fixtures.py).
#include <gtest/gtest.h>

#include <cstdio>

#include "cab/cabinet_search.h"
#include "tests/cab/cab_test_support.h"
#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

constexpr int OK = RESULT_OK;
constexpr int END = RESULT_END_OF_ARCHIVE;

struct WalkCase {
  const char* archive;
  unsigned limit;
  std::vector<int> codes;
  std::vector<std::string> entries;  // entry-name buffer per non-final step
  bool compare = true;               // against cabextract, where it extracts the cabinet
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.archive << " limit " << c.limit; }

class CabWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(CabWalkTest, ReportsEveryOfferedFileAndExtractsWhatCabextractExtracts) {
  const WalkCase& c = GetParam();
  ScratchDir temp;
  const WalkResult walk = WalkArchive(kCabExports, Fixture(c.archive), temp.path(), c.limit);
  ASSERT_TRUE(walk.opened);
  EXPECT_EQ(Codes(walk), c.codes);
  const auto reference = c.compare ? ReferenceFiles(c.archive) : std::map<std::string, std::string>{};
  for (size_t i = 0; i + 1 < walk.steps.size() && i < c.entries.size(); ++i) {
    const Step& step = walk.steps[i];
    EXPECT_EQ(step.entry, c.entries[i]) << "step " << i;
    EXPECT_EQ(step.temp.rfind("cabmscf", 0), 0u) << step.temp;
    if (step.code == RESULT_OK && c.compare) {
      const auto expected = reference.find(CabextractName(step.entry));
      ASSERT_NE(expected, reference.end()) << step.entry;
      EXPECT_TRUE(step.data == expected->second) << step.entry << ": content differs from cabextract's";
    }
    if (step.code == RESULT_TOO_LARGE) {
      EXPECT_FALSE(step.has_file) << step.entry;
    }
  }
  EXPECT_TRUE(walk.closed);
  EXPECT_TRUE(temp.Files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cabinets, CabWalkTest,
    testing::Values(
        // gcab: one folder, stored or MSZIP; an empty file among them.
        WalkCase{"stored.cab", kNoLimit, {OK, OK, OK, OK, END}, {"readme.txt", "noise.bin", "empty.txt", "notes.txt"}},
        WalkCase{"mszip.cab", kNoLimit, {OK, OK, OK, OK, END}, {"readme.txt", "noise.bin", "empty.txt", "notes.txt"}},
        WalkCase{"limit.cab", 100, {OK, RESULT_TOO_LARGE, OK, END}, {"exact.bin", "over.bin", "small.bin"}},
        WalkCase{"limit.cab", 0, {RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_TOO_LARGE, END},
                 {"exact.bin", "over.bin", "small.bin"}},
        WalkCase{"mszip.cab", 0, {RESULT_TOO_LARGE, RESULT_TOO_LARGE, OK, RESULT_TOO_LARGE, END},
                 {"readme.txt", "noise.bin", "empty.txt", "notes.txt"}},
        // Three stored folders, two files sharing the middle one.
        WalkCase{"folders.cab", kNoLimit, {OK, OK, OK, OK, END},
                 {"first.txt", "second.bin", "third.txt", "fourth.txt"}},
        // A damaged file fails alone; the walk goes on to the next.
        WalkCase{"bad-checksum.cab", kNoLimit, {RESULT_CRC_ERROR, OK, END}, {"bad.txt", "good.txt"}},
        // cabextract refuses the cut cabinet whole, so nothing to compare.
        WalkCase{"truncated-data.cab", kNoLimit, {OK, RESULT_FAILURE, END}, {"head.txt", "body.bin"}, false},
        // Sets: the first cabinet offers its own files, the spanning one
        // extracted whole from all three cabinets.
        WalkCase{"set-a1.cab", kNoLimit, {OK, OK, END}, {"a.txt", "big.bin"}},
        WalkCase{"set-a2.cab", kNoLimit, {END}, {}},
        WalkCase{"set-a3.cab", kNoLimit, {OK, END}, {"c.txt"}},
        // The first cabinet has two folders; the last runs through three.
        WalkCase{"set-b1.cab", kNoLimit, {OK, OK, OK, END}, {"x.txt", "y.txt", "wide.bin"}},
        WalkCase{"set-b3.cab", kNoLimit, {OK, END}, {"z.txt"}},
        WalkCase{"long1.cab", kNoLimit, {OK, OK, END}, {"q.txt", "span.bin"}},
        // The successor names itself: the walk stops there and the
        // spanning file, never complete, is not offered.
        WalkCase{"loop1.cab", kNoLimit, {OK, END}, {"p.txt"}, false},
        // Behind a program stub, as self-extractors carry a cabinet; a
        // signature in the stub's text and a false header before it do not
        // hide it. A stubbed first cabinet of a set is completed from the
        // cabinets beside it.
        WalkCase{"stub.exe", kNoLimit, {OK, OK, OK, OK, END}, {"readme.txt", "noise.bin", "empty.txt", "notes.txt"}},
        WalkCase{"stub-false-mscf.exe", kNoLimit, {OK, OK, OK, OK, END},
                 {"readme.txt", "noise.bin", "empty.txt", "notes.txt"}},
        WalkCase{"set-a1-stub.exe", kNoLimit, {OK, OK, END}, {"a.txt", "big.bin"}},
        // A file said to run both ways in a cabinet of two folders: the
        // continuation facts are unknown, yet the cabinet opens. That file
        // needs cabinets that are not there; the other folder's file
        // extracts, as cabextract extracts it.
        WalkCase{"both-ways-two-folders.cab", kNoLimit, {RESULT_FAILURE, OK, END}, {"head.txt", "good.txt"}},
        // A data block said to go on in a cabinet that is not named: the
        // library, out of cabinets, reads the folder's next file through a
        // null file handle, which the file layer refuses as a failed read.
        WalkCase{"block-continued-nowhere.cab", kNoLimit, {OK, RESULT_CRC_ERROR, RESULT_FAILURE, OK, END},
                 {"first.txt", "second.bin", "third.txt", "fourth.txt"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return CaseName(info.param.archive, info.param.limit); });

TEST(CabOpen, RefusesFilesThatAreNotUsableCabinets) {
  ScratchDir temp;
  WriteFile(temp / "text.txt", "just some text, no cabinet\n");
  for (const std::string& path : {Fixture("no-files.cab"), temp / "text.txt", temp / "missing.cab", temp.path()}) {
    EXPECT_EQ(CABMSCF_OpenArchive(path.c_str(), temp.path().c_str(), kNoLimit), nullptr) << path;
  }
}

// The search for a cabinet behind a stub reads a bounded part of the file:
// a cabinet that begins within it is found, one that begins past it is not.
TEST(CabOpen, FindsACabinetBehindAStubWithinTheSearchedPartOnly) {
  ScratchDir temp;
  const std::string cabinet = ReadFile(Fixture("stored.cab"));
  for (const int64_t stub_size : {cab::kCabinetSearchLimit - 1, cab::kCabinetSearchLimit}) {
    const std::string path = temp / ("stub" + std::to_string(stub_size) + ".exe");
    WriteFile(path, std::string(static_cast<size_t>(stub_size), 'Z') + cabinet);
    KESTREL_HANDLE handle = CABMSCF_OpenArchive(path.c_str(), temp.path().c_str(), kNoLimit);
    EXPECT_EQ(handle != nullptr, stub_size < cab::kCabinetSearchLimit) << stub_size;
    EXPECT_TRUE(CABMSCF_CloseArchive(handle));
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace kestrel::test
