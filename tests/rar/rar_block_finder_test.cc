// Kestrel's reading of the headers ahead of the library, which keeps the
// library from reading a header it crashes on.
#include <gtest/gtest.h>

#include <string>

#include "rar/rar_block_finder.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// rar5-hazard-after-first.rar: one.txt (stored "one\n"), a main header the
// library crashes on, two.txt, three.txt.
constexpr uint64_t kOneSize = 4;
constexpr uint32_t kOneCrc = 0xf817a89f;

TEST(RarBlockFinder, TellsWhenTheLibrarysNextReadMeetsAHazard) {
  const std::string path = Fixture("rar5-hazard-after-first.rar");
  rar::BlockFinder finder;
  ASSERT_TRUE(finder.Start(path.c_str()));
  // Opening reads up to one.txt's header, in front of the hazard.
  EXPECT_FALSE(finder.NextReadMeetsHazard());
  ASSERT_NE(finder.Find(path.c_str(), kOneSize, kOneCrc), nullptr);
  // Processing one.txt reads on to two.txt's header, past the hazard.
  EXPECT_TRUE(finder.NextReadMeetsHazard());
}

TEST(RarBlockFinder, AnyHazardMayBeNextOnceAHeaderCannotBePaired) {
  const std::string path = Fixture("rar5-hazard-after-first.rar");
  rar::BlockFinder finder;
  ASSERT_TRUE(finder.Start(path.c_str()));
  EXPECT_EQ(finder.Find(path.c_str(), kOneSize + 1, kOneCrc), nullptr);
  EXPECT_TRUE(finder.NextReadMeetsHazard());
  // Without a hazard, nothing stops the library.
  const std::string plain = Fixture("rar5-m3.rar");
  rar::BlockFinder other;
  ASSERT_TRUE(other.Start(plain.c_str()));
  EXPECT_EQ(other.Find(plain.c_str(), kOneSize + 1, kOneCrc), nullptr);
  EXPECT_FALSE(other.NextReadMeetsHazard());
}

}  // namespace
}  // namespace kestrel::test
