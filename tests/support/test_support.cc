/*
 * Scratch directories, whole-file reads and writes, and lookups of fixtures and reference
 * extractions, built on the services of test_files.h. Fixture and reference folders come from
 * environment variables, and a missing variable throws rather than yielding an empty path.
 */
#include "tests/support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrel::test {
namespace {

// Anything but an existing directory yields "", and so does a link to one, since KindOf does not
// follow links.
std::string ExistingDir(const std::string& path) { return KindOf(path) == Kind::kDirectory ? path : ""; }

std::string RequiredEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set: run the tests through ctest");
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Only uppercase hex digits count, so "%2f" stays as written.
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reference index escapes as references.py does: %XX for every byte
// but printable ASCII.
std::string Unescaped(const std::string& key) {
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    // The bounds check keeps a trailing "%4" literal; "a%20b" becomes "a b".
    if (key[i] == '%' && i + 2 < key.size() && HexDigit(key[i + 1]) >= 0 && HexDigit(key[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(key[i + 1]) * 16 + HexDigit(key[i + 2]));
      i += 2;
    } else {
      out += key[i];
    }
  }
  return out;
}

}  // namespace

ScratchDir::ScratchDir() : path_(MakeScratchDirectory()) {}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

std::vector<std::string> ScratchDir::Files() const {
  std::vector<std::string> names;
  for (const std::string& name : ListDirectory(path_)) {
    // KindOf does not follow links, so links and subdirectories are left out; the order is
    // ListDirectory's sorted one.
    if (KindOf(path_ + "/" + name) == Kind::kFile) names.push_back(name);
  }
  return names;
}

BytesStream::BytesStream(const std::string& bytes) {
  WriteFile(dir_ / "bytes", bytes);
  file_ = std::fopen((dir_ / "bytes").c_str(), "rb");
  // On this throw, the already-constructed dir_ is destroyed and the written file goes with it.
  if (file_ == nullptr) throw std::runtime_error("cannot read " + dir_ / "bytes");
}

// The destructor body runs before members are destroyed, so the file is closed before dir_ removes
// it.
BytesStream::~BytesStream() { std::fclose(file_); }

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
  // The stream is checked after the write, so a failure either to open or to write throws.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string FixtureDir() { return RequiredEnvironment("KESTREL_FIXTURE_DIR"); }

std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

std::string SharedFixtureRoot() { return ExistingDir(KESTREL_SHARED_FIXTURES); }

std::string SharedFixtureDir(const std::string& family) {
  return ExistingDir(std::string(KESTREL_SHARED_FIXTURES) + "/" + family);
}

std::map<std::string, std::string> ReferenceFiles(const std::string& archive) {
  const std::string folder = RequiredEnvironment("KESTREL_REFERENCE_DIR") + "/" + archive;
  std::ifstream index(folder + "/index", std::ios::binary);
  if (!index) throw std::runtime_error("no reference extraction of " + archive + " in " + folder);
  std::map<std::string, std::string> files;
  // The index holds whitespace-separated pairs of file number and escaped key. Reading stops at
  // the first incomplete pair, and a key that unescapes to an earlier one replaces it.
  std::string number;
  std::string key;
  while (index >> number >> key) files[Unescaped(key)] = ReadFile(folder + "/" + number);
  return files;
}

std::string ReferenceFile(const std::string& archive, const std::string& key) {
  // Each call reads the whole index, and every file it lists, again.
  const auto files = ReferenceFiles(archive);
  const auto file = files.find(key);
  if (file == files.end()) throw std::runtime_error("the tool extracted no " + key + " from " + archive);
  return file->second;
}

}  // namespace kestrel::test
