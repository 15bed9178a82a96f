// The real cabinets in ../shared/fixtures/cab: intact ones and sets walked
// with every file compared against what cabextract extracted
// (tests/cab/make_fixtures.py), damaged and hostile ones walked to the end
// with nothing but documented codes.
#include <gtest/gtest.h>

#include <set>

#include "tests/cab/cab_test_support.h"
#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

constexpr int OK = RESULT_OK;
constexpr int END = RESULT_END_OF_ARCHIVE;

std::string SharedCabDir() { return SharedFixtureDir("cab"); }

#define SKIP_WITHOUT_SHARED_FIXTURES()                                                      \
  if (SharedCabDir().empty()) GTEST_SKIP() << "../shared/fixtures/cab is absent: no real cabinets to walk"

struct RealCase {
  const char* cabinet;
  size_t ok_files;  // files extracted, all of them; then the end
};

// The expected counts are what cabextract lists for the cabinet's own
// files; set members offer only the files whose folder begins in them.
const RealCase kIntact[] = {
    {"cab-stored-2files.cab", 2},          {"cab-stored-3files.cab", 3},
    {"cab-mszip-4files.cab", 4},           {"cab-lzx18-4files.cab", 4},
    {"cab-lzx15-e8-translation.cab", 1},   {"cab-mszip-lzx-2folders.cab", 4},
    {"cab-mszip-lzx-quantum-3folders.cab", 3}, {"cab-lzx15-1file.cab", 1},
    {"cab-mszip-1file.cab", 1},            {"cab-mszip-252files-dirs.cab", 252},
    {"cab-mszip-2folders-jpeg.cab", 2},    {"cab-lzx21-nested-cab.cab", 1},
    {"cab-signed-reserved-header.cab", 2}, {"cab-reserve-none.cab", 2},
    {"cab-reserve-data.cab", 2},           {"cab-reserve-folder.cab", 2},
    {"cab-reserve-folder-data.cab", 2},    {"cab-reserve-header.cab", 2},
    {"cab-reserve-header-data.cab", 2},    {"cab-reserve-header-folder.cab", 2},
    {"cab-filename-255chars.cab", 1},      {"cab-utf8-names.cab", 6},
    {"cab-utf8-stresstest-79files.cab", 79}, {"cab-sjis-names.cab", 6},
    {"cab-latin1-names.cab", 3},           {"cab-dir-paths.cab", 2},
    {"cab-path-traversal-names.cab", 29},  {"cabd_multi_basic_pt1.cab", 3},
    {"cabd_multi_basic_pt2.cab", 0},       {"cabd_multi_basic_pt5.cab", 0},
    {"test_read_format_cab_multi.p1.cab", 1}, {"test_read_format_cab_multi.p2.cab", 0},
    {"vol-archive1.zip.0.disk1.cab", 92},  {"vol-archive1.zip.0.disk2.cab", 49},
    {"vol-archive1.zip.0.disk3.cab", 61},  {"vol-archive1.zip.0.disk4.cab", 50},
    {"vol-archive1.zip.0.disk5.cab", 0},   {"cab-orphan-middle-part.cab", 0},
    // The header points at two file records other than the two the library
    // reads: the continuation facts are unknown, the library's files offered.
    {"cab-hidden-files.cab", 2},
    // Cabinets behind a prefix: the first one found is walked.
    {"cab-two-cabs-after-filler.bin", 2},  {"cab-prefix-and-embedded-cabs.bin", 1},
};

// Every extracted file is one that cabextract extracts from the same
// cabinet (names differ where cabextract converts them, so content is
// matched; where names are plain, the name must match too).
TEST(CabSharedFixtures, IntactCabinetsAndSetsExtractLikeCabextract) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  for (const RealCase& c : kIntact) {
    SCOPED_TRACE(c.cabinet);
    const std::string archive = SharedCabDir() + "/" + c.cabinet;
    ScratchDir temp;
    const WalkResult walk = WalkArchive(kCabExports, archive, temp.path());
    ASSERT_TRUE(walk.opened);
    std::vector<int> expected(c.ok_files, OK);
    expected.push_back(END);
    EXPECT_EQ(Codes(walk), expected);
    const auto reference = ReferenceFiles(std::string("shared/") + c.cabinet);
    std::set<std::string> contents;
    for (const auto& file : reference) contents.insert(file.second);
    for (const Step& step : walk.steps) {
      if (step.code != OK) continue;
      const auto by_name = reference.find(CabextractName(step.entry));
      if (by_name != reference.end()) {
        EXPECT_TRUE(step.data == by_name->second) << step.entry;
      } else {
        EXPECT_TRUE(contents.count(step.data)) << step.entry << ": no file of cabextract's has this content";
      }
    }
    EXPECT_TRUE(walk.closed);
    EXPECT_TRUE(temp.Files().empty());
  }
}

TEST(CabSharedFixtures, CabinetsThatDoNotOpen) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  ScratchDir temp;
  for (const char* name :
       {"cab-bad-signature.cab", "cab-no-files.cab", "cab-no-folders.cab", "cab-bad-folder-index.cab",
        "cab-truncated-file-entry.cab", "cab-truncated-header.cab", "cab-truncated-file-name.cab",
        "cab-filename-overread.cab", "cab-malformed-bad-checksum.cab"}) {
    const std::string path = SharedCabDir() + "/" + name;
    EXPECT_EQ(CABMSCF_OpenArchive(path.c_str(), temp.path().c_str(), kNoLimit), nullptr) << name;
  }
}

// Damaged and hostile cabinets, and every other file there: a null handle
// or a walk of documented codes that reaches the end, leaving nothing
// behind once the host removed what it was given.
TEST(CabSharedFixtures, EveryFileIsWalkedToTheEndWithDocumentedCodes) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const std::set<int> documented = {OK,  END, RESULT_CRC_ERROR, RESULT_TOO_LARGE, RESULT_FAILURE, RESULT_OPEN_ERROR,
                                    RESULT_NO_MEMORY};
  for (const std::string& name : ListDirectory(SharedCabDir())) {
    if (name == "README.md") continue;
    SCOPED_TRACE(name);
    ScratchDir temp;
    const WalkResult walk = WalkArchive(kCabExports, SharedCabDir() + "/" + name, temp.path(), 1u << 24, 1000);
    if (!walk.opened) continue;
    ASSERT_FALSE(walk.steps.empty());
    EXPECT_EQ(walk.steps.back().code, END);
    for (const Step& step : walk.steps) EXPECT_TRUE(documented.count(step.code)) << step.code;
    EXPECT_TRUE(walk.closed);
    EXPECT_TRUE(temp.Files().empty());
  }
}

TEST(CabSharedFixtures, DamagedDataFailsThatFileAlone) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  struct Damaged {
    const char* cabinet;
    std::vector<int> codes;
  };
  const Damaged cases[] = {
      // The second folder's compression type is unknown.
      {"cab-invalid-comp-type.cab", {OK, RESULT_CRC_ERROR, OK, END}},
      // No data blocks at all: the first read fails, the second file lies
      // past the blocks there are.
      {"cab-truncated-no-data.cab", {RESULT_FAILURE, RESULT_CRC_ERROR, END}},
      {"cab-mszip-bad-stream.cab", {RESULT_CRC_ERROR, END}},
      {"cab-quantum-bad-stream.cab", {RESULT_CRC_ERROR, END}},
      {"cab-quantum-max-size-block.cab", {RESULT_FAILURE, END}},
      {"cab-lzx-main-tree-no-lengths.cab", {RESULT_FAILURE, END}},
      {"cab-lzx-premature-matches.cab", {RESULT_FAILURE, END}},
      {"cab-lzx-invalid-history.cab", {RESULT_FAILURE, END}},
      // Their headers point at file records past the end of the file, so
      // only the library's reading stands: they open, and their data fails.
      {"cab-hidden-file-beyond-eof.cab", {RESULT_CRC_ERROR, END}},
      {"cab-lzx-under-read.cab", {RESULT_CRC_ERROR, RESULT_CRC_ERROR, END}},
  };
  for (const Damaged& c : cases) {
    ScratchDir temp;
    const WalkResult walk = WalkArchive(kCabExports, SharedCabDir() + "/" + c.cabinet, temp.path());
    ASSERT_TRUE(walk.opened) << c.cabinet;
    EXPECT_EQ(Codes(walk), c.codes) << c.cabinet;
  }
}

}  // namespace
}  // namespace kestrel::test
