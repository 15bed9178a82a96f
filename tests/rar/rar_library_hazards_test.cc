// The main-header extra areas the library crashes on, as tried on it, and
// the quick-open offsets that make it read elsewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

TEST(RarLibraryHazards, QuickOpenOffsetsOfLocatorRecords) {
  struct Case {
    std::string area;  // records: size, type, data
    std::vector<uint64_t> offsets;
  };
  for (const Case& c : {
           Case{std::string("\x03\x01\x01\x2a", 4), {42}},
           Case{std::string("\x04\x01\x01\xac\x02", 5), {300}},            // over two bytes
           Case{std::string("\x03\x01\x02\x2a", 4), {}},                    // a recovery offset only
           Case{std::string("\x02\x01\x01", 3), {}},                         // no offset before the end
           Case{std::string("\x02\x01\x01\x05\x02\x00", 6), {5}},         // read on behind the record
           Case{std::string("\x03\x02\x00\x00\x03\x01\x01\x07", 8), {7}},  // behind a metadata record
           Case{std::string("\x03\x01\x01\x07\x03\x01\x01\x09", 8), {7, 9}},
       }) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.area.data());
    EXPECT_EQ(rar::QuickOpenOffsets(bytes, c.area.size()), c.offsets) << testing::PrintToString(c.area);
  }
}

}  // namespace
}  // namespace kestrel::test
