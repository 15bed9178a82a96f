#include "tests/cab/cab_test_support.h"

#include <dirent.h>
#include <sys/stat.h>

#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

void CollectFiles(const std::string& root, const std::string& relative, std::map<std::string, std::string>* out) {
  const std::string dir_path = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(dir_path.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string child = relative.empty() ? name : relative + "/" + name;
    struct stat info {};
    if (lstat((root + "/" + child).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      CollectFiles(root, child, out);
    } else if (S_ISREG(info.st_mode)) {
      (*out)[child] = ReadFile(root + "/" + child);
    }
  }
  closedir(dir);
}

}  // namespace

std::map<std::string, std::string> CabextractFiles(const std::string& archive) {
  ScratchDir out;
  Run("timeout 60 cabextract -q -d " + Quoted(out.path()) + " " + Quoted(archive) + " 2>/dev/null");
  std::map<std::string, std::string> files;
  CollectFiles(out.path(), "", &files);
  return files;
}

std::string CabextractName(const std::string& entry) {
  std::string name = entry;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

void CopyFixture(const std::string& name, const std::string& path) { WriteFile(path, ReadFile(Fixture(name))); }

}  // namespace kestrel::test
