// The main-header extra areas the library crashes on, as tried on it.
#include <gtest/gtest.h>

#include <string>

#include "rar/rar_library_hazards.h"

namespace kestrel::test {
namespace {

TEST(RarLibraryHazards, MetadataRecordsWithoutANameLength) {
  struct Case {
    std::string area;  // records: size, type, data
    bool crashes;
  };
  for (const Case& c : {
           Case{std::string("\x03\x02\x01\x00", 4), true},          // name flag, length 0
           Case{std::string("\x02\x02\x01", 3), true},              // the area ends before the length
           Case{std::string("\x03\x02\x01\x80", 4), true},          // ... in the middle of it
           Case{std::string("\x03\x02\xc1\x00", 4), true},          // flags over two bytes, no length
           Case{std::string("\x05\x02\x01\x02" "ab", 6), false},   // a name
           Case{std::string("\x02\x02\x00", 3), false},             // no name flag
           Case{std::string("\x05\x01\x01\x80\x80\x00", 6), false},  // a locator record
           Case{std::string("\x09\x02\x01\x00", 4), false},         // the record runs past the area
           Case{std::string("\x00\x03\x02\x01\x00", 5), false},     // an empty record ends the area
           Case{std::string("\x03\x02\x01\x85", 4), true},          // a length cut short reads as 0
           Case{std::string("\x02\x01\x00\x03\x02\x01\x00", 7), true},  // the second record
           // A record whose size ends it sooner: its fields are read on in
           // the bytes behind it.
           Case{std::string("\x01\x02\x01\x00", 4), true},          // flags 1, length 0 behind it
           Case{std::string("\x02\x02\x01\x01\x05", 5), false},    // a length of 1 behind it
           Case{std::string("\x01\x02\x02\x01\x00", 5), false},    // flags 2 behind it: no name
       }) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.area.data());
    EXPECT_EQ(rar::MainExtraAreaCrashesLibrary(bytes, c.area.size()), c.crashes) << testing::PrintToString(c.area);
  }
}

}  // namespace
}  // namespace kestrel::test
