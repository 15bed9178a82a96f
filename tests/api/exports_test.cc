// The shared library exports exactly the twenty functions, nothing else of
// ours, as the system's own tool lists them (make_fixtures.py).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

TEST(Exports, ExactlyTheTwentyFunctions) {
  std::set<std::string> expected;
  for (const char* family : {"ARJ", "CABMSCF", "RAR", "TAR", "ZIP"}) {
    for (const char* verb : {"_OpenArchive", "_GetFirstFile", "_GetNextFile", "_CloseArchive"}) {
      expected.insert(std::string(family) + verb);
    }
  }
  std::istringstream listed(ReferenceFile("library", "exports"));
  std::set<std::string> exported;
  for (std::string name; std::getline(listed, name);) exported.insert(name);
  EXPECT_EQ(exported, expected);
}

}  // namespace
}  // namespace kestrel::test
