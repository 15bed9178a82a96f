#include "tests/support/planted_name.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace kestrel::test {
namespace {

const char kTargetContent[] = "planted target\n";
const char kFileContent[] = "planted file\n";

bool IsEmptyDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  size_t entries = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") ++entries;
  }
  closedir(dir);
  return entries == 0;
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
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

PlantedThing::PlantedThing(Planted kind, const std::string& path) : kind_(kind), path_(path) {
  bool planted = false;
  switch (kind) {
    case Planted::kLinkToFile:
      WriteFile(elsewhere_ / "target", kTargetContent);
      planted = symlink((elsewhere_ / "target").c_str(), path.c_str()) == 0;
      break;
    case Planted::kDanglingLink:
      planted = symlink((elsewhere_ / "target").c_str(), path.c_str()) == 0;
      break;
    case Planted::kDirectory:
      planted = mkdir(path.c_str(), 0777) == 0;
      break;
    case Planted::kFile:
      WriteFile(path, kFileContent);
      planted = true;
      break;
  }
  if (!planted) throw std::runtime_error("cannot plant at " + path);
}

bool PlantedThing::Unchanged() const {
  struct stat info {};
  if (lstat(path_.c_str(), &info) != 0) return false;
  switch (kind_) {
    case Planted::kLinkToFile:
      return S_ISLNK(info.st_mode) && LinkTarget(path_) == elsewhere_ / "target" &&
             ReadFile(elsewhere_ / "target") == kTargetContent;
    case Planted::kDanglingLink:
      return S_ISLNK(info.st_mode) && LinkTarget(path_) == elsewhere_ / "target" &&
             !FileExists(elsewhere_ / "target");
    case Planted::kDirectory:
      return S_ISDIR(info.st_mode) && IsEmptyDirectory(path_);
    case Planted::kFile:
      return S_ISREG(info.st_mode) && ReadFile(path_) == kFileContent;
  }
  return false;
}

void ExpectTakenNamesLeftAlone(const TakenNameWalk& walk) {
  constexpr uint32_t kCounter = 7;
  const std::string taken_name = walk.prefix + std::to_string(kCounter) + ".tmp";
  const std::string next_name = walk.prefix + std::to_string(kCounter + 1) + ".tmp";
  for (Planted kind : kEveryPlantedKind) {
    SCOPED_TRACE(PlantedName(kind));
    ScratchDir temp;
    SetTempNameCounterForTesting(walk.counter, kCounter);
    const PlantedThing planted(kind, temp / taken_name);
    KESTREL_HANDLE handle = walk.family.open(walk.archive.c_str(), temp.path().c_str(), 0xFFFFFFFFu);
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
