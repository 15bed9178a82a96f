// Our own reader of the cabinet records, the continuation facts taken from
// them, and the path of a following cabinet.
#include <gtest/gtest.h>
#include <mspack.h>

#include <cstring>
#include <set>

#include "cab/cab_file_system.h"
#include "cab/cab_handle.h"
#include "cab/cabinet_path.h"
#include "cab/cabinet_records.h"
#include "cab/continuation_facts.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

using cab::CabinetRecords;
using cab::ContinuationFacts;

// Through a file layer of its own: the layer keeps a small file it read.
bool ReadRecords(const std::string& path, CabinetRecords* records) {
  // A new layer is made on each call, so nothing a previous call read is kept. The truncation test
  // rewrites cut.cab under one path and needs each length read from disk.
  cab::CabFileSystem files;
  return cab::MakeCabFileSystem(&files) && cab::ReadCabinetRecords(files, path.c_str(), records);
}

// Only names longer than four characters ending in .cab or .bin count. An empty directory name, as
// when the shared fixtures are absent, gives no paths.
std::vector<std::string> CabinetsIn(const std::string& dir) {
  std::vector<std::string> paths;
  if (dir.empty()) return paths;
  for (const std::string& name : ListDirectory(dir)) {
    if (name.size() > 4 && (name.substr(name.size() - 4) == ".cab" || name.substr(name.size() - 4) == ".bin")) {
      paths.push_back(dir + "/" + name);
    }
  }
  return paths;
}

// Wherever the library opens a cabinet, our records say the same, except
// for a file running both ways in a cabinet of two folders and for
// cabinets whose file records are not where their header says: the library
// reads them straight after the folders, the header points at other records
// (cab-hidden-files) or past the end of the file.
TEST(CabRecords, AgreeWithTheLibraryOnEveryCabinetItOpens) {
  // These are cabinets the library opens but whose continuation facts cannot be loaded; every
  // other cabinet it opens must load them.
  const std::set<std::string> unusable = {"both-ways-two-folders.cab", "cab-hidden-files.cab",
                                          "cab-hidden-file-beyond-eof.cab", "cab-lzx-under-read.cab"};
  mscab_decompressor* decompressor = mspack_create_cab_decompressor(nullptr);
  ASSERT_NE(decompressor, nullptr);
  // Returns how many of the folder's cabinets the library opened.
  auto compare_folder = [&](const std::string& dir) {
    int opened = 0;
    for (const std::string& path : CabinetsIn(dir)) {
      mscabd_cabinet* cabinet = decompressor->open(decompressor, path.c_str());
      if (cabinet == nullptr) continue;
      ++opened;
      ContinuationFacts facts;
      cab::CabFileSystem files;
      const bool usable =
          cab::MakeCabFileSystem(&files) && cab::LoadContinuationFacts(files, path.c_str(), *cabinet, &facts);
      // Matched by file name, the part after the last '/'.
      const bool expected = unusable.count(path.substr(path.rfind('/') + 1)) == 0;
      EXPECT_EQ(usable, expected) << path;
      decompressor->close(decompressor, cabinet);
    }
    return opened;
  };
  // More than ten local fixtures must open, so the comparison cannot pass by finding nothing.
  EXPECT_GT(compare_folder(FixtureDir()), 10);
  const std::string shared = SharedFixtureDir("cab");
  if (!shared.empty()) {
    EXPECT_GT(compare_folder(shared), 10);
  }
  mspack_destroy_cab_decompressor(decompressor);
}

// For each cabinet: its folder count, whether its first folder continues from a previous cabinet,
// and the index of the first file running into the next one, or kNoFile when none does. For
// example, set-a1 has one folder, and its file 1 runs forward.
TEST(CabRecords, FactsOfASetsMembers) {
  struct Expected {
    const char* cabinet;
    uint16_t folders;
    bool from_previous;
    size_t forward_file;
  };
  for (const Expected& e : {Expected{"set-a1.cab", 1, false, 1}, Expected{"set-a2.cab", 1, true, 0},
                            Expected{"set-a3.cab", 2, true, cab::kNoFile}, Expected{"set-b1.cab", 2, false, 2},
                            Expected{"folders.cab", 3, false, cab::kNoFile}}) {
    CabinetRecords records;
    ASSERT_TRUE(ReadRecords(Fixture(e.cabinet), &records)) << e.cabinet;
    ContinuationFacts facts;
    ASSERT_TRUE(cab::DeriveContinuationFacts(records, &facts)) << e.cabinet;
    EXPECT_EQ(facts.folder_count, e.folders) << e.cabinet;
    EXPECT_EQ(facts.first_folder_from_previous, e.from_previous) << e.cabinet;
    EXPECT_EQ(facts.first_forward_file, e.forward_file) << e.cabinet;
  }
}

// Little-endian: bytes 01 02 03 04 starting at at give 0x04030201, since the loop begins at the
// highest byte and shifts each one up.
uint32_t U32At(const std::string& data, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(data[at + i]);
  return value;
}

// Every cut inside the records is refused; the records end where the last
// file name ends.
TEST(CabRecords, EveryTruncationInsideTheRecordsIsRefused) {
  ScratchDir dir;
  const std::string whole = ReadFile(Fixture("set-a3.cab"));
  // The low byte at offset 28 is the file count, and the 32-bit value at 16 is the offset of the
  // first file record. Each record is 16 fixed bytes followed by a terminated name, so end lands
  // just past the last name.
  const size_t file_count = static_cast<unsigned char>(whole[28]);
  size_t end = U32At(whole, 16);
  for (size_t i = 0; i < file_count; ++i) end += 16 + std::strlen(whole.c_str() + end + 16) + 1;
  CabinetRecords records;
  // Every prefix from empty to whole is tried, and only the full length may succeed.
  for (size_t length = 0; length <= end; ++length) {
    WriteFile(dir / "cut.cab", whole.substr(0, length));
    EXPECT_EQ(ReadRecords((dir / "cut.cab"), &records), length == end) << length;
  }
  // The loop's last read was the full one, so records holds its files.
  EXPECT_EQ(records.files.size(), file_count);
  EXPECT_EQ(records.files[1].name, "c.txt");
  EXPECT_FALSE(ReadRecords((dir / "missing.cab"), &records));
}

TEST(CabRecords, NamesWithoutTerminatorWithin256BytesAreRefused) {
  ScratchDir dir;
  std::string data = ReadFile(Fixture("three.cab"));
  // The first file's name starts 16 bytes into its record, so 300 letters put before it leave no
  // terminator within the first 256 bytes.
  const size_t name_at = U32At(data, 16) + 16;
  data.replace(name_at, 0, std::string(300, 'x'));
  WriteFile(dir / "long.cab", data);
  CabinetRecords records;
  EXPECT_FALSE(ReadRecords((dir / "long.cab"), &records));
}

TEST(CabFacts, RecordsThatCannotBePlacedAreRefused) {
  auto records_of = [](uint16_t folders, std::vector<uint16_t> indices) {
    CabinetRecords records;
    records.folder_count = folders;
    for (uint16_t index : indices) records.files.push_back({1, 0, index, "f"});
    return records;
  };
  ContinuationFacts facts;
  EXPECT_FALSE(cab::DeriveContinuationFacts(records_of(0, {0}), &facts)) << "no folders";
  EXPECT_FALSE(cab::DeriveContinuationFacts(records_of(1, {}), &facts)) << "no files";
  // Index 2 names a third folder where there are only two.
  EXPECT_FALSE(cab::DeriveContinuationFacts(records_of(2, {0, 2}), &facts)) << "folder out of range";
  EXPECT_FALSE(cab::DeriveContinuationFacts(records_of(2, {0xFFFF, 1}), &facts)) << "both ways, two folders";
  // 0xFFFD continues from the previous cabinet and is placed in folder 0. Each 0xFFFE goes to the
  // last folder, 2, and the first of them, file 2, is the first forward file: folders {0, 1, 2,
  // 2}.
  ASSERT_TRUE(cab::DeriveContinuationFacts(records_of(3, {0xFFFD, 1, 0xFFFE, 0xFFFE}), &facts));
  EXPECT_TRUE(facts.first_folder_from_previous);
  EXPECT_EQ(facts.first_forward_file, 2u);
  EXPECT_EQ(facts.file_folders, (std::vector<uint16_t>{0, 1, 2, 2}));
  EXPECT_TRUE(facts.FileFolderFromPrevious(0));
  EXPECT_FALSE(facts.FileFolderFromPrevious(1));
}

TEST(CabinetPath, FollowingCabinetLiesBesideTheArchive) {
  struct Case {
    std::string archive;
    std::string next;
    std::string expected;  // empty: refused
  };
  // 4085 bytes of d, plus '/', the 9 bytes of b.cab.cab and the terminator make exactly 4096, so
  // the next case's one extra byte is refused.
  const std::string long_directory(4096 - 1 - 9 - 1, 'd');  // with "/" and "b.cab.cab" exactly 4096 bytes
  // The directory runs to the last '/' or '\\', and the name is joined to it with '/'. A name
  // holding any separator, an empty name, and an archive path that fills the capacity by itself
  // are refused.
  const Case cases[] = {
      {"dir/a.cab", "b.cab", "dir/b.cab"},
      {"C:\\media\\a.cab", "b.cab", "C:\\media/b.cab"},
      {"x/y\\a.cab", "b.cab", "x/y/b.cab"},
      {"x\\y/a.cab", "b.cab", "x\\y/b.cab"},
      {"a.cab", "b.cab", "b.cab"},
      {"/a.cab", "b.cab", "/b.cab"},
      {"dir/a.cab", "../b.cab", ""},
      {"dir/a.cab", "sub/b.cab", ""},
      {"dir/a.cab", "sub\\b.cab", ""},
      {"dir/a.cab", "", ""},
      {long_directory + "/a.cab", "b.cab.cab", long_directory + "/b.cab.cab"},
      {long_directory + "/a.cab", "b.cab.cabx", ""},
      {std::string(cab::kCabinetPathCapacity, 'p'), "b.cab", ""},
  };
  for (const Case& c : cases) {
    char out[cab::kCabinetPathCapacity];
    // The buffer is filled with '#' so that a refusal must still terminate it: std::string(out)
    // has to read the empty string.
    std::memset(out, '#', sizeof out);
    const bool built = cab::BuildFollowingCabinetPath(c.archive.c_str(), c.next.c_str(), out, sizeof out);
    EXPECT_EQ(built, !c.expected.empty()) << c.archive.substr(0, 40) << " + " << c.next;
    EXPECT_EQ(std::string(out), c.expected) << c.archive.substr(0, 40) << " + " << c.next;
  }
}

}  // namespace
}  // namespace kestrel::test
