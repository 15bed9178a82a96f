#include "tests/support/test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrel::test {
namespace {

// The status of the path itself, not of what a link points at (Windows'
// runtime knows no links here).
int LinkStatus(const std::string& path, struct stat* info) {
#ifdef _WIN32
  return stat(path.c_str(), info);
#else
  return lstat(path.c_str(), info);
#endif
}

// A new directory from a pattern ending in XXXXXX, or false.
bool MakeUniqueDirectory(std::string* pattern) {
#ifdef _WIN32
  static unsigned made = 0;
  const std::string base = pattern->substr(0, pattern->size() - 6) + std::to_string(GetCurrentProcessId()) + "-";
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = base + std::to_string(made++);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      *pattern = candidate;
      return true;
    }
  }
  return false;
#else
  return mkdtemp(pattern->data()) != nullptr;
#endif
}

void RemoveTree(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir != nullptr) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat info {};
      if (LinkStatus(child, &info) == 0 && S_ISDIR(info.st_mode)) {
        chmod(child.c_str(), 0700);
        RemoveTree(child);
      } else {
#ifdef _WIN32
        chmod(child.c_str(), S_IREAD | S_IWRITE);  // Windows removes no read-only file
#endif
        unlink(child.c_str());
      }
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

std::string ExistingDir(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? path : "";
}

}  // namespace

ScratchDir::ScratchDir() {
#ifdef _WIN32
  char system_temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof system_temp, system_temp);
  const char* base = system_temp;
#else
  const char* base = std::getenv("TMPDIR");
  if (base == nullptr || *base == '\0') base = "/tmp";
#endif
  std::string pattern = std::string(base) + "/kestrel-test.XXXXXX";
  if (!MakeUniqueDirectory(&pattern)) throw std::runtime_error("cannot make a scratch directory in " + pattern);
  path_ = pattern;
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

std::vector<std::string> ScratchDir::Files() const {
  std::vector<std::string> names;
  DIR* dir = opendir(path_.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    struct stat info {};
    const std::string name = entry->d_name;
    if (LinkStatus(path_ + "/" + name, &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

int Run(const std::string& command) {
  const int status = std::system(command.c_str());
#ifdef _WIN32
  return status;  // the command's exit code itself
#else
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string FixtureDir() {
  const char* dir = std::getenv("KESTREL_FIXTURE_DIR");
  if (dir == nullptr) throw std::runtime_error("KESTREL_FIXTURE_DIR is not set: run the tests through ctest");
  return dir;
}

std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

std::string SharedFixtureRoot() { return ExistingDir(KESTREL_SHARED_FIXTURES); }

std::string SharedFixtureDir(const std::string& family) {
  return ExistingDir(std::string(KESTREL_SHARED_FIXTURES) + "/" + family);
}

}  // namespace kestrel::test
