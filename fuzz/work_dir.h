// The folders a fuzzer works in, made once per process under $TMPDIR: the
// archive and any following volumes in one, the temporary files in another,
// both inside one work directory, so that a write outside the temporary
// folder shows.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::fuzz {

const std::string& WorkDir();
const std::string& ArchiveDir();
const std::string& TempDir();

// Writes data to ArchiveDir()/name and notes the file.
void WriteBesideArchive(const std::string& name, const uint8_t* data, size_t size);
// The names of the files noted since the last clear, sorted, and their bytes.
std::vector<std::string> NamesBesideArchive();
size_t BytesBesideArchive();
// Removes the noted files.
void ClearArchiveDir();

struct DirEntry {
  std::string name;
  bool exists = false;
  bool regular = false;  // a regular file, not a link, folder or device
  bool folder = false;
  off_t size = 0;
};

// What dir holds, sorted by name.
std::vector<DirEntry> ListDir(const std::string& dir);
std::vector<std::string> NamesIn(const std::string& dir);
// What stands at dir/name, without following a link.
DirEntry Examine(const std::string& dir, const std::string& name);

// Removes everything inside dir, folders with their contents.
void ClearDir(const std::string& dir);

}  // namespace kestrel::fuzz
