/*
 * Plants a link, a dangling link, an empty directory or a file at the name a family is about to
 * give a temporary file, then checks that it is exactly as planted. A link's target lies in the
 * PlantedThing's own scratch directory, so the check also sees writes made through the link.
 * ExpectTakenNamesLeftAlone plants each kind in a fresh directory at the name the forced counter
 * yields. It then walks two entries: the first must report the taken code, the second must move on
 * to the next name.
 */
#include "tests/support/planted_name.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrel::test {
namespace {

// Unchanged compares byte for byte against these, so any write into the file or through the link
// shows.
const char kTargetContent[] = "planted target\n";
const char kFileContent[] = "planted file\n";

bool IsEmptyDirectory(const std::string& path) {
  // KindOf does not follow links, so a link to a directory is not taken for the planted directory.
  return KindOf(path) == Kind::kDirectory && ListDirectory(path).empty();
}

}  // namespace

const char* PlantedName(Planted kind) {
  switch (kind) {
    case Planted::kLinkToFile: return "link to a file";
    case Planted::kDanglingLink: return "dangling link";
    case Planted::kDirectory: return "directory";
    case Planted::kFile: return "file";
  }
  return "?";
}

// elsewhere_ is constructed before this body runs, so the target path lies in an existing
// directory; a throw below destroys it again.
PlantedThing::PlantedThing(Planted kind, const std::string& path) : kind_(kind), path_(path) {
  bool planted = false;
  switch (kind) {
    case Planted::kLinkToFile:
      WriteFile(elsewhere_ / "target", kTargetContent);
      planted = MakeLink(elsewhere_ / "target", path);
      break;
    case Planted::kDanglingLink:
      planted = MakeLink(elsewhere_ / "target", path);
      break;
    case Planted::kDirectory:
      planted = MakeDirectory(path);
      break;
    case Planted::kFile:
      WriteFile(path, kFileContent);
      planted = true;
      break;
  }
  if (!planted) throw std::runtime_error("cannot plant at " + path);
}

bool PlantedThing::Unchanged() const {
  const Kind kind = KindOf(path_);
  switch (kind_) {
    case Planted::kLinkToFile:
      return kind == Kind::kLink && LinkTarget(path_) == elsewhere_ / "target" &&
             ReadFile(elsewhere_ / "target") == kTargetContent;
    // The target must still be absent, because writing through the link would have created it.
    case Planted::kDanglingLink:
      return kind == Kind::kLink && LinkTarget(path_) == elsewhere_ / "target" &&
             !FileExists(elsewhere_ / "target");
    case Planted::kDirectory:
      return IsEmptyDirectory(path_);
    case Planted::kFile:
      return kind == Kind::kFile && ReadFile(path_) == kFileContent;
  }
  return false;
}

bool CanPlant(Planted kind) {
  return LinksCanBeMade() || (kind != Planted::kLinkToFile && kind != Planted::kDanglingLink);
}

void ExpectTakenNamesLeftAlone(const TakenNameWalk& walk) {
  constexpr uint32_t kCounter = 7;
  // With a prefix P, the first entry should meet P7.tmp and the second should get P8.tmp.
  const std::string taken_name = walk.prefix + std::to_string(kCounter) + ".tmp";
  const std::string next_name = walk.prefix + std::to_string(kCounter + 1) + ".tmp";
  for (Planted kind : kEveryPlantedKind) {
    SCOPED_TRACE(PlantedName(kind));
    if (!CanPlant(kind)) continue;  // links, where the system makes none
    ScratchDir temp;
    SetTempNameCounterForTesting(walk.counter, kCounter);
    const PlantedThing planted(kind, temp / taken_name);
    KESTREL_HANDLE handle = walk.family.open(walk.archive.c_str(), temp.path().c_str(), 0xFFFFFFFFu);
    // ASSERT_NE returns from this function on failure, which skips every remaining kind.
    ASSERT_NE(handle, nullptr);
    Walker walker(walk.family, handle, temp.path());
    const Step taken = walker.First();
    EXPECT_EQ(taken.code, walk.taken_code);
    EXPECT_EQ(taken.entry, walk.first_entry);
    EXPECT_EQ(taken.temp, taken_name);
    EXPECT_TRUE(planted.Unchanged());
    const Step next = walker.Next();
    EXPECT_EQ(next.code, RESULT_OK);
    EXPECT_EQ(next.entry, walk.second_entry);
    EXPECT_EQ(next.temp, next_name);
    EXPECT_TRUE(next.has_file);
    EXPECT_TRUE(walk.family.close(handle));
  }
}

}  // namespace kestrel::test
