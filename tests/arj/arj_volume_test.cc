// Volume sets: an entry split over backup.arj, .a01 and .a02 is followed
// into every volume, and the host's path buffer names the last one.
#include <gtest/gtest.h>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

constexpr unsigned kNoLimit = 0xFFFFFFFFu;

// Copies the named volumes of the fixture set into dir.
void CopySet(const ScratchDir& dir, const std::string& fixture_dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) WriteFile(dir / name, ReadFile(fixture_dir + "/" + name));
}

std::string ArjExtractSet(const std::string& first_volume, const std::string& name) {
  ScratchDir out;
  Run("cd " + Quoted(out.path()) + " && arj e -y -v " + Quoted(first_volume) + " > /dev/null");
  return ReadFile(out / name);
}

struct SetWalk {
  explicit SetWalk(const std::string& first_volume, unsigned limit = kNoLimit) : path(first_volume) {
    path.resize(first_volume.size() + 1, '\0');
    handle = ARJ_OpenArchive(path.data(), temp.path().c_str(), limit);
  }
  ~SetWalk() { ARJ_CloseArchive(handle); }
  std::string PathBuffer() const { return path.c_str(); }
  ScratchDir temp;
  std::string path;
  KESTREL_HANDLE handle = nullptr;
};

TEST(ArjVolumes, SplitEntryIsFollowedThroughEveryVolume) {
  ScratchDir set;
  CopySet(set, FixtureDir(), {"backup.arj", "backup.a01", "backup.a02"});
  SetWalk walk(set / "backup.arj");
  ASSERT_NE(walk.handle, nullptr);
  Walker walker(kArjExports, walk.handle, walk.temp.path());
  const Step step = walker.First();
  ASSERT_EQ(step.code, RESULT_OK);
  EXPECT_EQ(step.entry, "split.bin");
  EXPECT_TRUE(step.data == ArjExtractSet(set / "backup.arj", "split.bin"));
  EXPECT_EQ(step.data.size(), 110000u);
  EXPECT_EQ(walk.PathBuffer(), set / "backup.a02");
  // The entry after the split one, in the last volume, is never offered.
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_EQ(walker.First().code, RESULT_END_OF_ARCHIVE);
}

TEST(ArjVolumes, SetsWithoutAFollowingVolumeNameLoseTheEntry) {
  struct Case {
    std::string dir;
    std::string first;
  };
  for (const Case& c : {Case{"upper", "BACKUP.ARJ"}, Case{"last", "x.a99"}}) {
    SetWalk walk(FixtureDir() + "/" + c.dir + "/" + c.first);
    ASSERT_NE(walk.handle, nullptr) << c.first;
    Walker walker(kArjExports, walk.handle, walk.temp.path());
    const Step step = walker.First();
    EXPECT_EQ(step.code, RESULT_OPEN_ERROR) << c.first;
    EXPECT_EQ(step.entry, "split.bin");
    EXPECT_FALSE(step.has_file) << c.first;
    EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
    EXPECT_TRUE(walk.temp.Files().empty());
  }
}

TEST(ArjVolumes, MissingVolumeRemovesTheFileAndLeavesNothingToRewind) {
  ScratchDir set;
  CopySet(set, FixtureDir(), {"backup.arj", "backup.a01"});
  SetWalk walk(set / "backup.arj");
  Walker walker(kArjExports, walk.handle, walk.temp.path());
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_OPEN_ERROR);
  EXPECT_FALSE(step.has_file);
  EXPECT_EQ(walk.PathBuffer(), set / "backup.a02");
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_EQ(walker.First().code, RESULT_FAILURE);
}

TEST(ArjVolumes, DamagedFollowingVolumeKeepsThePartsWritten) {
  ScratchDir set;
  CopySet(set, FixtureDir(), {"backup.arj", "backup.a01"});
  WriteFile(set / "backup.a02", "no volume here");
  SetWalk walk(set / "backup.arj");
  Walker walker(kArjExports, walk.handle, walk.temp.path());
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_BAD_ARCHIVE);
  ASSERT_TRUE(step.has_file);
  EXPECT_LT(step.data.size(), 110000u);
  EXPECT_GT(step.data.size(), 0u);
}

TEST(ArjVolumes, SizeLimitCoversTheWholeSplitEntry) {
  ScratchDir set;
  CopySet(set, FixtureDir(), {"backup.arj", "backup.a01", "backup.a02"});
  SetWalk walk(set / "backup.arj", 60000);
  Walker walker(kArjExports, walk.handle, walk.temp.path());
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_TOO_LARGE);
  EXPECT_FALSE(step.has_file);
}

}  // namespace
}  // namespace kestrel::test
