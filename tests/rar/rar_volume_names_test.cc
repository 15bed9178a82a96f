// The name of the next volume, which Kestrel checks before the library
// opens it.
#include <gtest/gtest.h>

#include <string>

#include "rar/rar_volume_names.h"

namespace kestrel::test {
namespace {

TEST(RarVolumeNames, CountAsTheLibraryNamesVolumes) {
  struct Case {
    const char* volume;
    bool new_numbering;
    const char* next;
  };
  for (const Case& c : {
           Case{"dir/set.part1.rar", true, "dir/set.part2.rar"},
           Case{"set.part9.rar", true, "set.part10.rar"},
           Case{"set.part09.rar", true, "set.part10.rar"},
           Case{"set.part99.rar", true, "set.part100.rar"},
           Case{"v2.1/set.rar", true, ""},  // no number before the extension
           Case{"set", true, ""},
           Case{"dir/set.rar", false, "dir/set.r00"},
           Case{"set.exe", false, "set.r00"},
           Case{"set.r00", false, "set.r01"},
           Case{"set.r09", false, "set.r10"},
           Case{"set.r99", false, "set.s00"},
           Case{"dir.v1/set", false, ""},
       }) {
    EXPECT_EQ(rar::NextVolumeName(c.volume, c.new_numbering), c.next) << c.volume;
  }
}

}  // namespace
}  // namespace kestrel::test
