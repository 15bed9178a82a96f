// Helpers shared by the family tests: scratch directories, files, fixtures
// and running the standard tools that make or check archives.
#pragma once

#include <string>
#include <vector>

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

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
bool FileExists(const std::string& path);

// Runs a shell command; returns its exit status (output goes to the log).
int Run(const std::string& command);
// Quotes a string for the shell.
std::string Quoted(const std::string& text);

// The folder made by this family's make_fixtures.py (KESTREL_FIXTURE_DIR).
std::string FixtureDir();
std::string Fixture(const std::string& name);
// ../shared/fixtures, or "" when that folder is absent.
std::string SharedFixtureRoot();
// ../shared/fixtures/<family>, or "" when that folder is absent.
std::string SharedFixtureDir(const std::string& family);

}  // namespace kestrel::test
