#include "tests/zip/zip_test_support.h"

#include "tests/support/test_support.h"

namespace kestrel::test {

std::string UnzipEntry(const std::string& archive, const std::string& entry) {
  ScratchDir out;
  const std::string file = out / "entry";
  // unzip takes its names as wildcards; escape the few that the tests use.
  std::string pattern;
  for (char c : entry) {
    if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') pattern += '\\';
    pattern += c;
  }
  Run("unzip -p " + Quoted(archive) + " " + Quoted(pattern) + " > " + Quoted(file));
  return ReadFile(file);
}

}  // namespace kestrel::test
