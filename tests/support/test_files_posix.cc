/*
 * POSIX side of the test system services, built on stat, lstat, directory streams and the usual
 * file calls. KindOf and LinkTarget look at a link itself, while FileExists and the mode and time
 * queries follow it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "tests/support/test_files.h"

namespace kestrel::test {
namespace {

bool LinkStatus(const std::string& path, struct stat* info) { return lstat(path.c_str(), info) == 0; }

}  // namespace

Kind KindOf(const std::string& path) {
  struct stat info {};
  if (!LinkStatus(path, &info)) return Kind::kMissing;
  if (S_ISREG(info.st_mode)) return Kind::kFile;
  if (S_ISDIR(info.st_mode)) return Kind::kDirectory;
  if (S_ISLNK(info.st_mode)) return Kind::kLink;
  return Kind::kOther;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // stat follows links, so a dangling link counts as absent here.
  return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  // A missing or unreadable directory lists as empty.
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

bool MakeDirectories(const std::string& path) {
  // Starting at 1 skips the root slash: for "/a/b/c" this makes "/a" and "/a/b", then "/a/b/c".
  // Failures along the way are ignored, and the final kind decides the result.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
  MakeDirectory(path);
  return KindOf(path) == Kind::kDirectory;
}

void RemoveTree(const std::string& path) {
  // KindOf does not follow links, so a link to a directory is unlinked itself and its target is
  // left alone.
  if (KindOf(path) == Kind::kDirectory) {
    // Restoring owner permissions first lets a directory made read-only or unsearchable still be
    // listed and emptied.
    chmod(path.c_str(), 0700);
    for (const std::string& name : ListDirectory(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string MakeScratchDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the XXXXXX in place, so pattern
  // ends up holding the name made.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kestrel-test.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory in " + pattern);
  return pattern;
}

bool MakeLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  // readlink writes no terminating NUL, so the length bounds the string; a target longer than the
  // buffer comes back cut to 4096 bytes.
  return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
}

bool LinksCanBeMade() { return true; }

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

bool MakeReadOnly(const std::string& path) { return chmod(path.c_str(), S_IRUSR | S_IRGRP | S_IROTH) == 0; }

bool IsReadOnly(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool OwnerMayReadAndWrite(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
}

int64_t LastWriteTime(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
}

int64_t LastAccessTime(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_atime) : -1;
}

bool WriteAt(const std::string& path, uint64_t offset, const std::string& data) {
  // Without O_TRUNC, existing bytes outside the written range stay as they were.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset)) ==
                       static_cast<ssize_t>(data.size());
  return close(fd) == 0 && written;
}

WorkingDirectory::WorkingDirectory(const std::string& path) {
  char saved[4096];
  // If the current directory cannot be saved, nothing is changed and the destructor does nothing.
  if (getcwd(saved, sizeof saved) == nullptr) return;
  saved_ = saved;
  changed_ = chdir(path.c_str()) == 0;
}

WorkingDirectory::~WorkingDirectory() {
  if (changed_ && chdir(saved_.c_str()) != 0) std::abort();  // the other tests would run elsewhere
}

UtcZone::UtcZone() {
  const char* zone = std::getenv("TZ");
  // Unset and set are kept apart so that the destructor can restore an absent TZ by unsetting it,
  // rather than setting it empty.
  had_zone_ = zone != nullptr;
  if (had_zone_) saved_ = zone;
  setenv("TZ", "UTC", 1);
  // tzset makes the runtime reread TZ; without it, the C time functions could keep using the old
  // zone.
  tzset();
}

UtcZone::~UtcZone() {
  if (had_zone_) {
    setenv("TZ", saved_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

bool UtcZone::InForce() {
  const char* zone = std::getenv("TZ");
  return zone != nullptr && std::string(zone) == "UTC";
}

}  // namespace kestrel::test
