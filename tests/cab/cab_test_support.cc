/*
 * Maps stored cabinet names to cabextract's form, each backslash becoming a slash, and copies
 * fixture cabinets into scratch paths.
 */
#include "tests/cab/cab_test_support.h"

#include "tests/support/test_support.h"

namespace kestrel::test {

std::string CabextractName(const std::string& entry) {
  std::string name = entry;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

void CopyFixture(const std::string& name, const std::string& path) { WriteFile(path, ReadFile(Fixture(name))); }

}  // namespace kestrel::test
