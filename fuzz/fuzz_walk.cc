#include "fuzz/fuzz_walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kestrel::fuzz {
namespace {

constexpr int kMaxCalls = 4096;

void RemoveTreeContents(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string child = path + "/" + name;
    struct stat info {};
    if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      RemoveTreeContents(child);
      rmdir(child.c_str());
    } else {
      unlink(child.c_str());
    }
  }
  closedir(dir);
}

}  // namespace

const char* WorkDir() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/kestrel-fuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return dir.c_str();
}

void ClearWorkDir() { RemoveTreeContents(WorkDir()); }

void WalkInput(const FamilyCalls& family, const char* archive_name, const uint8_t* data, size_t size,
               unsigned size_limit) {
  std::string path = std::string(WorkDir()) + "/" + archive_name;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  // Writable and roomy: a family may write a following volume's name here.
  std::vector<char> path_buffer(path.begin(), path.end());
  path_buffer.resize(path.size() + 4096, '\0');
  KESTREL_HANDLE handle = family.open(path_buffer.data(), WorkDir(), size_limit);
  if (handle != nullptr) {
    char entry_name[4096];
    char temp_name[22];
    int code = family.first(handle, entry_name, temp_name);
    for (int call = 1; call < kMaxCalls && code != RESULT_END_OF_ARCHIVE; ++call) {
      code = family.next(handle, entry_name, temp_name);
    }
    family.close(handle);
  }
  ClearWorkDir();
}

}  // namespace kestrel::fuzz
