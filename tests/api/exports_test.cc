// The shared library exports exactly the twenty functions, nothing else of
// ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::set<std::string> DefinedDynamicFunctions(const std::string& library) {
  std::set<std::string> names;
  FILE* pipe = popen(("nm -D --defined-only '" + library + "'").c_str(), "r");
  if (pipe == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char address[64], type[8], name[900];
    if (std::sscanf(line, "%63s %7s %899s", address, type, name) == 3 && std::string(type) == "T") {
      names.insert(name);
    }
  }
  pclose(pipe);
  return names;
}

TEST(Exports, ExactlyTheTwentyFunctions) {
  std::set<std::string> expected;
  for (const char* family : {"ARJ", "CABMSCF", "RAR", "TAR", "ZIP"}) {
    for (const char* verb : {"_OpenArchive", "_GetFirstFile", "_GetNextFile", "_CloseArchive"}) {
      expected.insert(std::string(family) + verb);
    }
  }
  EXPECT_EQ(DefinedDynamicFunctions(KESTREL_SHARED_LIBRARY), expected);
}

}  // namespace
