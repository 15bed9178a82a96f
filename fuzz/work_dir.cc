/*
 * Makes one work folder per process with mkdtemp under $TMPDIR, or under /tmp when that is unset
 * or empty, with an archive folder and a temp folder inside it. The folders are made on first use
 * through function-local statics and removed by an atexit handler when the process exits normally.
 * Files written beside the archive are noted by name and size in a map, so the checks compare the
 * folder against what was written and a clear removes only the noted files. Listings skip . and
 * .., are sorted, and use lstat, so a link is reported as itself.
 */
#include "fuzz/work_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace kestrel::fuzz {
namespace {

struct Folders {
  std::string work;
  std::string archive;
  std::string temp;
};

std::string MakeFolder(const std::string& path) {
  // Any mkdir failure, including a path that already exists, aborts the process.
  if (mkdir(path.c_str(), 0700) != 0) std::abort();
  return path;
}

Folders MakeFolders() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/kestrel-fuzz.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return {pattern, MakeFolder(pattern + "/archive"), MakeFolder(pattern + "/temp")};
}

// Declared ahead so that RemoveWorkDir can reach the folders.
const Folders& TheFolders();

// A run that ends normally leaves nothing behind; one that ends in a
// finding leaves the folders as they were.
void RemoveWorkDir() {
  ClearDir(TheFolders().work);
  rmdir(TheFolders().work.c_str());
}

const Folders& TheFolders() {
  static const Folders folders = MakeFolders();
  // Registered after the folders, so it runs before they are destroyed.
  static const bool removed_at_exit = std::atexit(RemoveWorkDir) == 0;
  (void)removed_at_exit;
  return folders;
}

// The files written beside the archive since the last clear, by name: the
// fuzzer knows what it wrote without listing the folder.
std::map<std::string, size_t>& Written() {
  static std::map<std::string, size_t> written;
  return written;
}

}  // namespace

const std::string& WorkDir() { return TheFolders().work; }
const std::string& ArchiveDir() { return TheFolders().archive; }
const std::string& TempDir() { return TheFolders().temp; }

void WriteBesideArchive(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ArchiveDir() + "/" + name;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  // Writing a name again replaces its noted size, so BytesBesideArchive counts each file once.
  Written()[name] = size;
}

std::vector<std::string> NamesBesideArchive() {
  std::vector<std::string> names;
  for (const auto& [name, size] : Written()) names.push_back(name);
  return names;
}

size_t BytesBesideArchive() {
  size_t bytes = 0;
  for (const auto& [name, size] : Written()) bytes += size;
  return bytes;
}

void ClearArchiveDir() {
  // Only the noted files are removed; anything else in the folder stays.
  for (const auto& [name, size] : Written()) unlink((ArchiveDir() + "/" + name).c_str());
  Written().clear();
}

DirEntry Examine(const std::string& dir, const std::string& name) {
  DirEntry entry;
  entry.name = name;
  struct stat info {};
  if (lstat((dir + "/" + name).c_str(), &info) == 0) {
    entry.exists = true;
    entry.regular = S_ISREG(info.st_mode);
    entry.folder = S_ISDIR(info.st_mode);
    entry.size = info.st_size;
  }
  return entry;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* listing = opendir(dir.c_str());
  // A folder that cannot be opened lists as empty.
  if (listing == nullptr) return names;
  while (dirent* item = readdir(listing)) {
    const std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<DirEntry> ListDir(const std::string& dir) {
  std::vector<DirEntry> entries;
  for (const std::string& name : NamesIn(dir)) entries.push_back(Examine(dir, name));
  return entries;
}

void ClearDir(const std::string& dir) {
  for (const DirEntry& entry : ListDir(dir)) {
    const std::string path = dir + "/" + entry.name;
    if (entry.folder) {
      // The folder is given full rights first, so one left without them can still be listed and
      // emptied.
      chmod(path.c_str(), 0700);
      ClearDir(path);
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
}

}  // namespace kestrel::fuzz
