// ZIP64 places: the ZIP64 field applied to a central record's values, the
// same places whatever minizip made of the field, and an archive larger
// than 4 GiB, built sparse at test time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"
#include "tests/zip/zip_test_support.h"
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

  EXPECT_EQ(as_reported.uncompressed_size, UnzipEntry(archive, "docs/readme.txt").size());
  EXPECT_EQ(as_applied.uncompressed_size, as_reported.uncompressed_size);
  EXPECT_EQ(as_applied.compressed_size, as_reported.compressed_size);
  EXPECT_EQ(as_applied.local_header_offset, as_reported.local_header_offset);
}

// The archive path serves during the open only: the file read for ZIP64
// entries is the one minizip opened, whatever later becomes of its name.
TEST(Zip64Archive, IsReadFromTheFileOpenedEvenWhenItsNameIsGone) {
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
  EXPECT_EQ(step.data, UnzipEntry(dir / "elsewhere.zip", "docs/readme.txt"));
  EXPECT_TRUE(ZIP_CloseArchive(handle));
}

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Bytes LocalHeader(const std::string& name, int method, uint32_t crc, uint32_t compressed, uint32_t uncompressed,
                  const std::string& extra) {
  Bytes header;
  header.U32(0x04034b50).U16(45).U16(0).U16(method).U16(0).U16(0x5021).U32(crc).U32(compressed).U32(uncompressed);
  header.U16(name.size()).U16(extra.size()).Raw(name).Raw(extra);
  return header;
}

Bytes CentralRecord(const std::string& name, int method, uint32_t crc, uint32_t compressed, uint32_t uncompressed,
                    uint32_t offset, const std::string& extra) {
  Bytes record;
  record.U32(0x02014b50).U16(0x031e).U16(45).U16(0).U16(method).U16(0).U16(0x5021).U32(crc);
  record.U32(compressed).U32(uncompressed).U16(name.size()).U16(extra.size()).U16(0).U16(0).U16(0);
  record.U32(0100644u << 16).U32(offset).Raw(name).Raw(extra);
  return record;
}

// A stored entry of 5 GiB and some bytes, all in ZIP64 form, then a
// deflated entry whose local header lies past 4 GiB, then the central
// directory behind the ZIP64 end record and locator. The big entry's data
// is a hole in the file. Returns the second entry's content.
std::string WriteArchivePast4GiB(const std::string& path) {
  const uint64_t big = (uint64_t{5} << 30) + 123;
  std::string after;
  for (int i = 0; i < 40; ++i) after += "the entry behind the big one\n";
  const std::string packed = RawDeflate(after);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(after.data()), after.size()));

  const Bytes head = LocalHeader("big.bin", 0, 0, kMarker, kMarker, Zip64Field({big, big}));
  const uint64_t after_offset = head.size() + big;
  Bytes tail = LocalHeader("after.txt", 8, crc, packed.size(), after.size(), "");
  tail.Raw(packed);
  const uint64_t directory_offset = after_offset + tail.size();
  Bytes directory = CentralRecord("big.bin", 0, 0, kMarker, kMarker, 0, Zip64Field({big, big}));
  const Bytes after_record =
      CentralRecord("after.txt", 8, crc, packed.size(), after.size(), kMarker, Zip64Field({after_offset}));
  directory.Raw(after_record.str());
  tail.Raw(directory.str());
  const uint64_t end64_offset = after_offset + tail.size();
  tail.U32(0x06064b50).U64(44).U16(45).U16(45).U32(0).U32(0).U64(2).U64(2).U64(directory.size()).U64(directory_offset);
  tail.U32(0x07064b50).U32(0).U64(end64_offset).U32(1);
  tail.U32(0x06054b50).U16(0).U16(0).U16(2).U16(2).U32(kMarker).U32(kMarker).U16(0);

  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(pwrite(fd, head.str().data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  EXPECT_EQ(pwrite(fd, tail.str().data(), tail.size(), static_cast<off_t>(after_offset)),
            static_cast<ssize_t>(tail.size()));
  close(fd);
  return after;
}

TEST(Zip64Archive, EntryBehindOnePast4GiBExtracts) {
  ScratchDir dir;
  const std::string archive = dir / "past-4gib.zip";
  const std::string after = WriteArchivePast4GiB(archive);
  ScratchDir temp;
  const WalkResult walk = WalkArchive(kZipExports, archive, temp.path(), kNoLimit);
  ASSERT_TRUE(walk.opened);
  ASSERT_EQ(Codes(walk), (std::vector<int>{RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE}));
  EXPECT_EQ(walk.steps[0].entry, "big.bin");
  EXPECT_EQ(walk.steps[1].entry, "after.txt");
  EXPECT_EQ(walk.steps[1].data, after);
  EXPECT_EQ(UnzipEntry(archive, "after.txt"), after) << "unzip reads the archive alike";
  EXPECT_TRUE(temp.Files().empty());
}

}  // namespace
}  // namespace kestrel::test
