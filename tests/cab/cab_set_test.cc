// Cabinet sets arranged in scratch directories: missing members, the
// separators of the archive path, paths near the limit, and successors
// named outside the archive's directory.
#include <gtest/gtest.h>

#include "tests/cab/cab_test_support.h"
#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

constexpr int OK = RESULT_OK;
constexpr int END = RESULT_END_OF_ARCHIVE;

struct Offered {
  std::vector<int> codes;
  std::vector<std::string> entries;
  std::vector<std::string> data;
};

Offered Walk(const std::string& archive) {
  ScratchDir temp;
  const WalkResult walk = WalkArchive(kCabExports, archive, temp.path());
  Offered offered;
  EXPECT_TRUE(walk.opened) << archive;
  for (const Step& step : walk.steps) {
    offered.codes.push_back(step.code);
    if (step.code == END) continue;
    offered.entries.push_back(step.entry);
    offered.data.push_back(step.data);
  }
  return offered;
}

TEST(CabSet, MissingMemberStopsTheOfferBeforeTheSpanningFile) {
  ScratchDir dir;
  CopyFixture("set-a1.cab", dir / "set-a1.cab");
  CopyFixture("set-a3.cab", dir / "set-a3.cab");
  const Offered a = Walk(dir / "set-a1.cab");
  EXPECT_EQ(a.codes, (std::vector<int>{OK, END}));
  EXPECT_EQ(a.entries, (std::vector<std::string>{"a.txt"}));

  CopyFixture("set-b1.cab", dir / "set-b1.cab");
  CopyFixture("set-b2.cab", dir / "set-b2.cab");
  const Offered b = Walk(dir / "set-b1.cab");
  EXPECT_EQ(b.codes, (std::vector<int>{OK, OK, END})) << "the third cabinet is missing";
  EXPECT_EQ(b.entries, (std::vector<std::string>{"x.txt", "y.txt"}));
}

// The following cabinets are found in the archive's directory whichever
// separator the archive path uses, and in the current directory when it
// has none.
TEST(CabSet, FollowingCabinetsAreFoundBesideTheArchive) {
  ScratchDir root;
  ASSERT_TRUE(MakeDirectory(root / "d"));
  for (const char* name : {"set-a1.cab", "set-a2.cab", "set-a3.cab"}) CopyFixture(name, root / "d/" + name);
  // On POSIX systems a backslash is part of a file name: "d\set-a1.cab" is a
  // file beside "d", and its set lies in "d". On Windows it is the same
  // file as "d/set-a1.cab".
  CopyFixture("set-a1.cab", root / "d\\set-a1.cab");
  const std::string big = ReferenceFile("set-a1.cab", "big.bin");

  for (const std::string& path : {root / "d/set-a1.cab", root / "d\\set-a1.cab", root.path() + "//d/set-a1.cab"}) {
    const Offered offered = Walk(path);
    EXPECT_EQ(offered.codes, (std::vector<int>{OK, OK, END})) << path;
    ASSERT_EQ(offered.data.size(), 2u) << path;
    EXPECT_TRUE(offered.data[1] == big) << path;
  }

  Offered bare;
  {
    const WorkingDirectory in_d(root / "d");
    ASSERT_TRUE(in_d.changed());
    bare = Walk("set-a1.cab");
  }
  EXPECT_EQ(bare.codes, (std::vector<int>{OK, OK, END}));
  ASSERT_EQ(bare.data.size(), 2u);
  EXPECT_TRUE(bare.data[1] == big);
}

// The following cabinet's path, directory "/" name and terminator, must fit
// 4096 bytes; beyond that the walk stops, it does not overrun.
TEST(CabSet, FollowingCabinetPathLongerThanTheLimitStopsTheWalk) {
  SKIP_ON_WINDOWS("its paths end at 260 characters, far before the 4096 bytes tested");
  ScratchDir root;
  const std::string long_name = std::string(196, 'n') + ".cab";
  // A directory of 3900 characters: the successor's path needs 4102 bytes,
  // while the archive path itself stays within what the system opens.
  const size_t directory_length = 3900;
  std::string deep = root.path();
  while (deep.size() + 250 < directory_length) deep += "/" + std::string(200, 'd');
  deep += "/" + std::string(directory_length - deep.size() - 1, 'e');
  ASSERT_EQ(deep.size(), directory_length);
  ASSERT_TRUE(MakeDirectories(deep));
  CopyFixture("long1.cab", deep + "/long1.cab");
  {
    // The successor is there, reachable only relative to its directory.
    const WorkingDirectory in_deep(deep);
    ASSERT_TRUE(in_deep.changed());
    CopyFixture(long_name, long_name);
  }
  ASSERT_LT(deep.size() + 10, 4096u);
  const Offered offered = Walk(deep + "/long1.cab");
  EXPECT_EQ(offered.codes, (std::vector<int>{OK, END}));
  EXPECT_EQ(offered.entries, (std::vector<std::string>{"q.txt"}));
}

// A cabinet's successor is a bare name beside it: one that climbs out of
// the directory is not followed even when the file is there.
TEST(CabSet, SuccessorNamedOutsideTheDirectoryIsNotFollowed) {
  ScratchDir root;
  ASSERT_TRUE(MakeDirectory(root / "d"));
  CopyFixture("escape1.cab", root / "d/escape1.cab");
  CopyFixture("escape2.cab", root / "escape2.cab");
  const Offered offered = Walk(root / "d/escape1.cab");
  EXPECT_EQ(offered.codes, (std::vector<int>{OK, END}));
  EXPECT_EQ(offered.entries, (std::vector<std::string>{"r.txt"}));
}

}  // namespace
}  // namespace kestrel::test
