// Helpers shared by the family tests: scratch directories, files, fixtures
// and what the standard tools extracted from them.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace kestrel::test {

// A fresh directory under the system's temp dir, removed with its contents.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Names of the regular files directly inside, sorted.
  std::vector<std::string> Files() const;

 private:
  std::string path_;
};

// A stream that reads the given bytes (what fmemopen gives where it exists):
// a file in a scratch directory, closed and removed with the object.
class BytesStream {
 public:
  explicit BytesStream(const std::string& bytes);
  ~BytesStream();
  BytesStream(const BytesStream&) = delete;
  BytesStream& operator=(const BytesStream&) = delete;
  std::FILE* get() const { return file_; }

 private:
  ScratchDir dir_;
  std::FILE* file_ = nullptr;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);

// The folder made by this family's make_fixtures.py (KESTREL_FIXTURE_DIR).
std::string FixtureDir();
std::string Fixture(const std::string& name);
// ../shared/fixtures, or "" when that folder is absent.
std::string SharedFixtureRoot();
// ../shared/fixtures/<family>, or "" when that folder is absent.
std::string SharedFixtureDir(const std::string& family);

// What a standard tool extracted from a fixture. The family's
// make_fixtures.py runs the tool and keeps its output in the family's
// reference folder (KESTREL_REFERENCE_DIR) under the archive's name
// ("shared/<name>" for one in ../shared/fixtures); the test programs only
// compare. The files are keyed by entry name or by the path the tool wrote.
std::map<std::string, std::string> ReferenceFiles(const std::string& archive);
// One of them; throws when the tool extracted no such file.
std::string ReferenceFile(const std::string& archive, const std::string& key);

}  // namespace kestrel::test
