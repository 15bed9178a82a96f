// Volume sets: an entry split over backup.arj, .a01 and .a02 is followed
// into every volume, and the host's path buffer names the last one.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// The largest unsigned value, passed as the size limit where no entry should be refused for its
// size.
constexpr unsigned kNoLimit = 0xFFFFFFFFu;

// Copies the named volumes of the fixture set into dir.
void CopySet(const ScratchDir& dir, const std::string& fixture_dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) WriteFile(dir / name, ReadFile(fixture_dir + "/" + name));
}

struct SetWalk {
  // path is the host's path buffer. The engine gets a writable pointer to it and may rewrite the
  // name there as it moves to a following volume; PathBuffer reads the name back up to the first
  // zero byte.
  explicit SetWalk(const std::string& first_volume, unsigned limit = kNoLimit) : path(first_volume) {
    path.resize(first_volume.size() + 1, '\0');
    handle = ARJ_OpenArchive(path.data(), temp.path().c_str(), limit);
  }
  // The handle is closed in the destructor body, before temp is destroyed, so the scratch
  // directory outlives every use the engine makes of it.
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
  EXPECT_TRUE(step.data == ReferenceFile("backup.arj+volumes", "split.bin")) << "arj e -v extracts it alike";
  EXPECT_EQ(step.data.size(), 110000u);
  // After the split entry, the buffer names the last volume read, not the one the walk was opened
  // with.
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
  // Neither first name has a following name: an uppercase extension and .a99 are not counted on.
  // So the entry is named, yet nothing is written and temp stays empty.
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
  // With backup.a02 absent, the buffer still names the volume the engine tried to open.
  EXPECT_EQ(walk.PathBuffer(), set / "backup.a02");
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  // A new First after this failure does not start the walk over; it fails.
  EXPECT_EQ(walker.First().code, RESULT_FAILURE);
}

// A following volume is taken only when its first entry continues the split
// entry, and opened only when it is a regular file; otherwise the part
// written so far is removed and the walk ends.
TEST(ArjVolumes, VolumeThatDoesNotContinueTheEntryLosesIt) {
  using MakeSet = std::function<void(const ScratchDir&)>;
  // Copies all three volumes from a fixture subfolder that prepares the case.
  const auto fixture_set = [](const std::string& folder) -> MakeSet {
    return [folder](const ScratchDir& set) {
      CopySet(set, FixtureDir() + "/" + folder, {"backup.arj", "backup.a01", "backup.a02"});
    };
  };
  // Copies the first and last volumes and puts whatever make creates, a directory or a FIFO, where
  // backup.a01 belongs.
  const auto second_volume = [](bool (*make)(const std::string&)) -> MakeSet {
    return [make](const ScratchDir& set) {
      CopySet(set, FixtureDir(), {"backup.arj", "backup.a02"});
      ASSERT_TRUE(make(set / "backup.a01"));
    };
  };
  struct Case {
    const char* name;
    MakeSet make_set;
    int code;
  };
  std::vector<Case> cases = {
      {"another archive under the volume's name", fixture_set("vol-foreign"), RESULT_FAILURE},
      {"continuation flag cleared", fixture_set("vol-not-continued"), RESULT_FAILURE},
      {"a text continuation", fixture_set("vol-text-part"), RESULT_FAILURE},
      {"a chapter label continuation", fixture_set("vol-chapter-part"), RESULT_FAILURE},
      {"a continuation of another name", fixture_set("vol-other-name"), RESULT_FAILURE},
      {"a resume offset past the bytes written", fixture_set("vol-resume-gap"), RESULT_FAILURE},
      {"a directory", second_volume(MakeDirectory), RESULT_OPEN_ERROR},
  };
  if (!kOnWindows) {  // (Windows has no FIFOs)
    cases.push_back({"a FIFO, whose open would block", second_volume(MakeFifo), RESULT_OPEN_ERROR});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir set;
    c.make_set(set);
    SetWalk walk(set / "backup.arj");
    ASSERT_NE(walk.handle, nullptr);
    Walker walker(kArjExports, walk.handle, walk.temp.path());
    const Step step = walker.First();
    EXPECT_EQ(step.code, c.code);
    EXPECT_EQ(step.entry, "split.bin");
    EXPECT_FALSE(step.has_file);
    // Each refusal happens at backup.a01, so the buffer stops at that name. The part written from
    // backup.arj is removed, leaving temp empty.
    EXPECT_EQ(walk.PathBuffer(), set / "backup.a01");
    EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
    EXPECT_TRUE(walk.temp.Files().empty());
  }
}

TEST(ArjVolumes, DamagedFollowingVolumeKeepsThePartsWritten) {
  ScratchDir set;
  CopySet(set, FixtureDir(), {"backup.arj", "backup.a01"});
  // The last volume is replaced by plain text, so the walk fails only after the parts from the
  // first two volumes are written.
  WriteFile(set / "backup.a02", "no volume here");
  SetWalk walk(set / "backup.arj");
  Walker walker(kArjExports, walk.handle, walk.temp.path());
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_BAD_ARCHIVE);
  ASSERT_TRUE(step.has_file);
  // The kept file is partial: it holds some bytes, but fewer than the full 110000.
  EXPECT_LT(step.data.size(), 110000u);
  EXPECT_GT(step.data.size(), 0u);
}

TEST(ArjVolumes, SizeLimitCoversTheWholeSplitEntry) {
  ScratchDir set;
  CopySet(set, FixtureDir(), {"backup.arj", "backup.a01", "backup.a02"});
  // A limit of 60000 against the 110000 bytes of the whole split entry: the entry is refused as
  // too large and no file is left.
  SetWalk walk(set / "backup.arj", 60000);
  Walker walker(kArjExports, walk.handle, walk.temp.path());
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_TOO_LARGE);
  EXPECT_FALSE(step.has_file);
}

}  // namespace
}  // namespace kestrel::test
