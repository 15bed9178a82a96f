// ZIP64 places: the ZIP64 field applied to a central record's values, the
// same places whatever minizip made of the field, and an archive larger
// than 4 GiB (built sparse by make_fixtures.py).
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"
#include "zip/zip64_central_record.h"
#include "zip/zip_archive_file.h"
#include "zip/zip_status.h"

namespace kestrel::test {
namespace {

using zip::ZipEntryPlace;

constexpr uint32_t kMarker = 0xFFFFFFFF;
constexpr unsigned kNoLimit = 0xFFFFFFFFu;

// Little-endian record bytes.
class Bytes {
 public:
  Bytes& U16(uint32_t value) { return Put(value, 2); }
  Bytes& U32(uint64_t value) { return Put(value, 4); }
  Bytes& U64(uint64_t value) { return Put(value, 8); }
  Bytes& Raw(const std::string& bytes) {
    data_ += bytes;
    return *this;
  }
  const std::string& str() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  Bytes& Put(uint64_t value, int count) {
    for (int i = 0; i < count; ++i) data_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  std::string data_;
};

// A ZIP64 field holding the given values.
std::string Zip64Field(const std::vector<uint64_t>& values) {
  Bytes field;
  field.U16(0x0001).U16(8 * values.size());
  for (uint64_t value : values) field.U64(value);
  return field.str();
}

TEST(Zip64Field, ReplacesEveryMarkedValueInOrder) {
  struct Case {
    const char* what;
    uint32_t uncompressed, compressed, offset;
    std::string extra;
    bool applies;
    ZipEntryPlace expected;
  };
  const uint64_t big = uint64_t{5} << 30;
  const std::string other_field = Bytes().U16(0x5455).U16(5).Raw("\x03\x01\x02\x03\x04").str();
  const Case cases[] = {
      {"uncompressed size only, as zip -fz writes it", kMarker, 10, 20, Zip64Field({30}), true, {30, 10, 20}},
      {"both sizes, an entry past 4 GiB", kMarker, kMarker, 0, Zip64Field({big, big + 1}), true, {big, big + 1, 0}},
      {"the offset only, an entry behind one past 4 GiB", 7, 8, kMarker, Zip64Field({big + 9}), true, {7, 8, big + 9}},
      {"compressed size and offset", 7, kMarker, kMarker, Zip64Field({11, big}), true, {7, 11, big}},
      {"all three", kMarker, kMarker, kMarker, Zip64Field({1, 2, 3}), true, {1, 2, 3}},
      {"behind another field", kMarker, 10, 20, other_field + Zip64Field({30}), true, {30, 10, 20}},
      {"no marker, no field", 1, 2, 3, other_field, true, {1, 2, 3}},
      {"a marker without a field", kMarker, 2, 3, other_field, false, {}},
      {"a field too short for its markers", kMarker, kMarker, 3, Zip64Field({30}), false, {}},
      {"a field running past the block", kMarker, 2, 3, Zip64Field({30}).substr(0, 10), false, {}},
  };
  for (const Case& c : cases) {
    ZipEntryPlace place;
    const auto* extra = reinterpret_cast<const uint8_t*>(c.extra.data());
    EXPECT_EQ(zip::ApplyZip64Field(c.uncompressed, c.compressed, c.offset, extra, c.extra.size(), &place), c.applies)
        << c.what;
    if (!c.applies) continue;
    EXPECT_EQ(place.uncompressed_size, c.expected.uncompressed_size) << c.what;
    EXPECT_EQ(place.compressed_size, c.expected.compressed_size) << c.what;
    EXPECT_EQ(place.local_header_offset, c.expected.local_header_offset) << c.what;
  }
}

// A build of minizip whose check for the marker matches (where unsigned
// long is 32 bits) reports the sizes from the ZIP64 field; ours reports the
// markers. The place comes from the record either way.
TEST(Zip64Field, PlaceIsTheSameWhateverMinizipMadeOfTheField) {
  const std::string archive = Fixture("zip64.zip");
  unzFile reader = unzOpen64(archive.c_str());
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(unzLocateFile(reader, "docs/readme.txt", 1), UNZ_OK);
  unz_file_info64 info{};
  std::vector<uint8_t> extra(0xFFFF);
  ASSERT_EQ(unzGetCurrentFileInfo64(reader, &info, nullptr, 0, extra.data(), extra.size(), nullptr, 0), UNZ_OK);
  ASSERT_TRUE(zip::HasZip64Field(extra.data(), info.size_file_extra));

  zip::ZipArchiveFile file;
  ASSERT_TRUE(file.Open(archive.c_str()));
  ASSERT_EQ(file.PrepareOnce(), zip::ZIP_STATUS_OK);
  ZipEntryPlace as_reported;
  ASSERT_EQ(zip::ReadZip64Place(file, unzGetOffset64(reader), info, extra.data(), &as_reported), zip::ZIP_STATUS_OK);
  unz_file_info64 applied = info;
  applied.uncompressed_size = as_reported.uncompressed_size;
  applied.compressed_size = as_reported.compressed_size;
  ZipEntryPlace as_applied;
  ASSERT_EQ(zip::ReadZip64Place(file, unzGetOffset64(reader), applied, extra.data(), &as_applied), zip::ZIP_STATUS_OK);
  unzClose(reader);

  EXPECT_EQ(as_reported.uncompressed_size, ReferenceFile("zip64.zip", "docs/readme.txt").size());
  EXPECT_EQ(as_applied.uncompressed_size, as_reported.uncompressed_size);
  EXPECT_EQ(as_applied.compressed_size, as_reported.compressed_size);
  EXPECT_EQ(as_applied.local_header_offset, as_reported.local_header_offset);
}

// The archive path serves during the open only: the file read for ZIP64
// entries is the one minizip opened, whatever later becomes of its name.
TEST(Zip64Archive, IsReadFromTheFileOpenedEvenWhenItsNameIsGone) {
  SKIP_ON_WINDOWS("a file that is open cannot be renamed there");
  ScratchDir dir;
  const std::string archive = dir / "moved.zip";
  WriteFile(archive, ReadFile(Fixture("zip64.zip")));
  ScratchDir temp;
  KESTREL_HANDLE handle = ZIP_OpenArchive(archive.c_str(), temp.path().c_str(), kNoLimit);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(std::rename(archive.c_str(), (dir / "elsewhere.zip").c_str()), 0);
  Walker walker(kZipExports, handle, temp.path());
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_OK);
  EXPECT_EQ(step.data, ReferenceFile("zip64.zip", "docs/readme.txt"));
  EXPECT_TRUE(ZIP_CloseArchive(handle));
}

// A stored entry of 5 GiB in ZIP64 form, then a deflated entry whose local
// header lies past 4 GiB.
TEST(Zip64Archive, EntryBehindOnePast4GiBExtracts) {
  ScratchDir temp;
  const std::string archive = std::string(KESTREL_LARGE_FIXTURES) + "/past-4gib.zip";
  const WalkResult walk = WalkArchive(kZipExports, archive, temp.path(), kNoLimit);
  ASSERT_TRUE(walk.opened);
  ASSERT_EQ(Codes(walk), (std::vector<int>{RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE}));
  EXPECT_EQ(walk.steps[0].entry, "big.bin");
  EXPECT_EQ(walk.steps[1].entry, "after.txt");
  std::string after;
  for (int i = 0; i < 40; ++i) after += "the entry behind the big one\n";
  EXPECT_EQ(walk.steps[1].data, after);
  EXPECT_EQ(ReferenceFile("past-4gib.zip", "after.txt"), after) << "unzip reads the archive alike";
  EXPECT_TRUE(temp.Files().empty());
}

}  // namespace
}  // namespace kestrel::test
