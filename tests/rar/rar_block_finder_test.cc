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

// Where this reader stops at damage, the library may search on: the rest
// of the volume is looked at for such a header, wherever it lies.
TEST(RarBlockFinder, LooksAtTheRestOfAVolumePastDamage) {
  ScratchDir dir;
  const std::string signature("Rar!\x1a\x07\x01\x00", 8);
  const std::string damaged("\0\0\0\0\xff\xff\xff\x7f", 8);  // a header of over 2 MiB
  // CRC (not checked here), size 8, main header, extra area of 4 bytes, no
  // archive flags, a metadata record with the name flag and length 0.
  const std::string hazard("\0\0\0\0\x08\x01\x01\x04\x00\x03\x02\x01\x00", 13);
  WriteFile(dir / "hazard.rar", signature + damaged + std::string(1000, 'x') + hazard + "tail");
  WriteFile(dir / "plain.rar", signature + damaged + std::string(1000, 'x'));
  EXPECT_TRUE(rar::BlockFinder::VolumeHoldsHazard((dir / "hazard.rar").c_str()));
  EXPECT_FALSE(rar::BlockFinder::VolumeHoldsHazard((dir / "plain.rar").c_str()));
  EXPECT_TRUE(rar::BlockFinder::VolumeHoldsHazard(Fixture("rar5-hazard-after-first.rar").c_str()));
  EXPECT_FALSE(rar::BlockFinder::VolumeHoldsHazard(Fixture("rar5-m3.rar").c_str()));
}

// A hostile file can hold a main header at every few bytes, each with an
// extra area of a MiB over the ones behind it: reading them all would take
// time quadratic in the file's size. The search stops once it has examined
// about twice the volume, and what it has not examined counts as a hazard.
TEST(RarBlockFinder, SearchesAHostileVolumeInBoundedTime) {
  ScratchDir dir;
  const std::string signature("Rar!\x1a\x07\x01\x00", 8);
  const std::string damaged("\0\0\0\0\xff\xff\xff\x7f", 8);
  // A main header of 1 MiB whose extra area is nearly all of it.
  const std::string overlapping("\0\0\0\0\x80\x80\x40\x01\x01\xf0\xff\x3f", 12);
  std::string volume = signature + damaged;
  for (int i = 0; i < 80000; ++i) volume += overlapping;
  WriteFile(dir / "overlapping.rar", volume + std::string(1100000, 'x'));
  EXPECT_TRUE(rar::BlockFinder::VolumeHoldsHazard((dir / "overlapping.rar").c_str()));
}

}  // namespace
}  // namespace kestrel::test
