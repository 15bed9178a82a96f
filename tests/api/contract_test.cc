// The shared contract: temporary names, temporary paths, null handles and
// handles given to another family.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "api/family_calls.h"
#include "api/temp_name.h"
#include "api/temp_path.h"
#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel {
namespace {

// Each family's name is its prefix, its own counter in decimal and ".tmp"; a call moves only its
// own family's counter.
TEST(TempName, EachFamilyCountsOnItsOwnAndWraps) {
  const struct {
    Family family;
    const char* prefix;
  } families[] = {{Family::kArj, "arj"},
                  {Family::kCabmscf, "cabmscf"},
                  {Family::kRar, "rar"},
                  {Family::kTar, "tar"},
                  {Family::kZip, "zip"}};
  // Every counter is reset first, so the expected numbers do not depend on which tests ran before.
  for (const auto& f : families) SetTempNameCounterForTesting(f.family, 0);
  for (const auto& f : families) EXPECT_EQ(std::string(NextTempName(f.family)), std::string(f.prefix) + "0.tmp");
  EXPECT_STREQ(NextTempName(Family::kZip), "zip1.tmp");
  EXPECT_STREQ(NextTempName(Family::kZip), "zip2.tmp");
  EXPECT_STREQ(NextTempName(Family::kRar), "rar1.tmp") << "another family's names do not move this counter";

  // The highest value a 32-bit counter holds gives the name with the most digits, 21 characters;
  // the call after it wraps round to 0.
  SetTempNameCounterForTesting(Family::kCabmscf, 4294967295u);
  const std::string longest = NextTempName(Family::kCabmscf);
  EXPECT_EQ(longest, "cabmscf4294967295.tmp");
  // Strictly less, so the terminator fits too.
  EXPECT_LT(longest.size(), kHostTempNameCapacity);
  EXPECT_STREQ(NextTempName(Family::kCabmscf), "cabmscf0.tmp");
}

// A slash is always put between directory and name, even after a trailing slash or backslash or an
// empty directory; a path that does not fit gives false and an empty string.
TEST(TempPath, JoinsWithSlashWithinCapacity) {
  const struct {
    const char* dir;
    size_t capacity;
    bool fits;
    const char* expected;
  } cases[] = {
      {"/tmp/scan", 64, true, "/tmp/scan/zip0.tmp"},
      {"/tmp/scan/", 64, true, "/tmp/scan//zip0.tmp"},
      {"C:\\temp\\", 64, true, "C:\\temp\\/zip0.tmp"},
      {"", 64, true, "/zip0.tmp"},
      {"/d", 12, true, "/d/zip0.tmp"},  // exactly fills the buffer with its terminator
      {"/dd", 12, false, ""},
  };
  // Capacities are at most 64, so out[c.capacity] lies inside the 80-byte buffer.
  for (const auto& c : cases) {
    char out[80];
    // The filler shows any byte written past the capacity.
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(JoinTempPath(c.dir, "zip0.tmp", out, c.capacity), c.fits) << c.dir;
    EXPECT_STREQ(out, c.expected) << c.dir;
    EXPECT_EQ(out[c.capacity], 'X') << "nothing written past the capacity";
  }
}

// At most capacity minus one characters are kept: with 6 bytes, "abcdefgh" becomes "abcde" and its
// terminator.
TEST(TempPath, CopyTruncatedAlwaysTerminates) {
  char out[6];
  CopyTruncated(out, sizeof out, "abcdefgh");
  EXPECT_STREQ(out, "abcde");
  CopyTruncated(out, sizeof out, "ab");
  EXPECT_STREQ(out, "ab");
}

// A null handle makes both get calls fail before anything is written to either buffer.
TEST(NullHandle, GetCallsFailWithoutWritingAndClosesSucceed) {
  const test::FamilyExports* families[] = {&test::kArjExports, &test::kCabExports, &test::kRarExports,
                                           &test::kTarExports, &test::kZipExports};
  for (const test::FamilyExports* family : families) {
    char entry_name[4096] = "untouched";
    // 22 bytes hold the longest temporary name, 21 characters, and its terminator.
    char temp_name[22] = "untouched";
    EXPECT_EQ(family->first(nullptr, entry_name, temp_name), RESULT_FAILURE);
    EXPECT_EQ(family->next(nullptr, entry_name, temp_name), RESULT_FAILURE);
    EXPECT_STREQ(entry_name, "untouched");
    EXPECT_STREQ(temp_name, "untouched");
  }
  EXPECT_TRUE(ARJ_CloseArchive(nullptr));
  EXPECT_TRUE(CABMSCF_CloseArchive(nullptr));
  EXPECT_TRUE(RAR_CloseArchive(nullptr));
  EXPECT_TRUE(TAR_CloseArchive(nullptr));
}

// The smallest archive each family opens, byte by byte.
class Bytes {
 public:
  // Values are written least significant byte first: U16(0xEA60) gives 0x60 then 0xEA, and U32
  // writes two such halves, low half first.
  Bytes& U8(uint32_t value) {
    data_.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  Bytes& U16(uint32_t value) { return U8(value).U8(value >> 8); }
  Bytes& U32(uint32_t value) { return U16(value).U16(value >> 16); }
  Bytes& Text(const std::string& text) {
    data_ += text;
    return *this;
  }
  Bytes& Zeros(size_t count) {
    data_.append(count, '\0');
    return *this;
  }
  size_t size() const { return data_.size(); }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

// zlib's CRC-32, started from 0.
uint32_t Crc32(const std::string& bytes) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A main header (an ARJ comment header named "x") and the end marker.
std::string TinyArj() {
  // The header's size field counts these basic bytes, and their CRC-32 follows; then a zero
  // extended-header size, and a header of size zero that ends the archive.
  Bytes basic;
  basic.U8(30).U8(11).U8(1).U8(0).U8(0).U8(0).U8(2).U8(0).Zeros(22).Text(std::string("x\0\0", 3));
  return Bytes().U16(0xEA60).U16(static_cast<uint32_t>(basic.size())).Text(basic.data()).U32(Crc32(basic.data()))
      .U16(0).U16(0xEA60).U16(0).data();
}

// One stored folder holding the file "a" with the byte "x".
std::string TinyCab() {
  // The 36-byte cabinet header and one 8-byte folder entry put the file entry at 44; its 16 fixed
  // bytes and "a\0" put the data block at 62.
  constexpr uint32_t kFilesAt = 36 + 8;
  constexpr uint32_t kDataAt = kFilesAt + 16 + 2;
  Bytes cab;
  // The cabinet's size is the data block's offset, its 8-byte header and the one byte "x": 71.
  cab.Text("MSCF").U32(0).U32(kDataAt + 8 + 1).U32(0).U32(kFilesAt).U32(0).U8(3).U8(1).U16(1).U16(1).U16(0)
      .U16(0).U16(0);
  cab.U32(kDataAt).U16(1).U16(0);
  cab.U32(1).U32(0).U16(0).U16(0x21).U16(0).U16(0x20).Text(std::string("a\0", 2));
  cab.U32(0).U16(1).U16(1).Text("x");
  return cab.data();
}

// The marker block, a main header and the end block: a volume without files.
std::string TinyRar() {
  // The size counts the 7 header bytes and the rest; the stored check is the low 16 bits of the
  // CRC-32 over everything after it.
  const auto block = [](uint32_t type, uint32_t flags, const std::string& rest) {
    const std::string covered = Bytes().U8(type).U16(flags).U16(static_cast<uint32_t>(7 + rest.size())).Text(rest).data();
    return Bytes().U16(Crc32(covered) & 0xFFFF).Text(covered).data();
  };
  return std::string("Rar!\x1a\x07\x00", 7) + block(0x73, 0, Bytes().Zeros(6).data()) + block(0x7B, 0x4000, "");
}

// A ustar header for the empty file "a" and the two end blocks.
std::string TinyTar() {
  // The checksum is summed with its field as eight spaces, as the header's check requires.
  std::string header(512, '\0');
  const auto put = [&header](size_t at, const std::string& text) { header.replace(at, text.size(), text); };
  put(0, "a");
  put(100, "0000644");
  put(108, "0000000");
  put(116, "0000000");
  put(124, "00000000000");
  put(136, "00000000000");
  put(148, "        ");
  put(156, "0");
  put(257, std::string("ustar\0" "00", 8));
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%06o", sum);
  // Only the six digits replace spaces, since the string made from checksum stops at its
  // terminator; bytes 154 and 155 stay spaces.
  put(148, checksum);
  return header + std::string(1024, '\0');
}

// The empty stored file "a".
std::string TinyZip() {
  // The local header's 30 fixed bytes and "a" put the central directory at 31.
  Bytes zip;
  zip.U32(0x04034B50).U16(20).U16(0).U16(0).U16(0).U16(0x21).U32(0).U32(0).U32(0).U16(1).U16(0).Text("a");
  const uint32_t directory_at = static_cast<uint32_t>(zip.size());
  zip.U32(0x02014B50).U16(20).U16(20).U16(0).U16(0).U16(0).U16(0x21).U32(0).U32(0).U32(0).U16(1).U16(0).U16(0)
      .U16(0).U16(0).U32(0).U32(0).Text("a");
  // The central entry's 46 fixed bytes and "a" give 47.
  const uint32_t directory_size = static_cast<uint32_t>(zip.size()) - directory_at;
  zip.U32(0x06054B50).U16(0).U16(0).U16(1).U16(1).U32(directory_size).U32(directory_at).U16(0);
  return zip.data();
}

// A host's mistake: a handle of one family given to another family's
// exports. The handle is answered as a null handle is, and stays the
// owner's, whole and usable, until the owner closes it.
TEST(ForeignHandle, IsAnsweredAsANullHandleAndStaysUsable) {
  const struct {
    const FamilyCalls* family;
    std::string archive;
  } owners[] = {{&kArjCalls, TinyArj()}, {&kCabCalls, TinyCab()}, {&kRarCalls, TinyRar()},
                {&kTarCalls, TinyTar()}, {&kZipCalls, TinyZip()}};
  test::ScratchDir dir;
  std::string paths[std::size(owners)];
  KESTREL_HANDLE handles[std::size(owners)] = {};
  for (size_t i = 0; i < std::size(owners); ++i) {
    paths[i] = dir / (std::string("tiny.") + owners[i].family->name);
    test::WriteFile(paths[i], owners[i].archive);
    // Every archive is opened and kept open, so each handle is live while the other families are
    // handed it.
    handles[i] = owners[i].family->open(paths[i].c_str(), dir.path().c_str(), 1u << 20);
    ASSERT_NE(handles[i], nullptr) << owners[i].family->prefix << " does not open its tiny archive";
  }

  for (size_t owner = 0; owner < std::size(owners); ++owner) {
    for (const FamilyCalls* other : kEveryFamily) {
      if (other == owners[owner].family) continue;
      SCOPED_TRACE(std::string(owners[owner].family->prefix) + " handle given to " + other->prefix);
      char entry_name[4096] = "untouched";
      char temp_name[22] = "untouched";
      EXPECT_EQ(other->first(handles[owner], entry_name, temp_name), RESULT_FAILURE);
      EXPECT_EQ(other->next(handles[owner], entry_name, temp_name), RESULT_FAILURE);
      EXPECT_STREQ(entry_name, "untouched");
      EXPECT_STREQ(temp_name, "untouched");
      // A foreign handle must close exactly as a null handle does in that family, whatever that
      // answer is.
      const bool null_close = other->close(nullptr);
      EXPECT_EQ(other->close(handles[owner]), null_close);
    }
  }

  // After every foreign call, each owner still reads its archive and closes its handle.
  for (size_t i = 0; i < std::size(owners); ++i) {
    char entry_name[4096];
    char temp_name[22];
    EXPECT_NE(owners[i].family->first(handles[i], entry_name, temp_name), RESULT_FAILURE)
        << owners[i].family->prefix;
    EXPECT_TRUE(owners[i].family->close(handles[i])) << owners[i].family->prefix;
  }
}

}  // namespace
}  // namespace kestrel
