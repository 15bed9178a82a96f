// The TAR call sequence: temporary names and paths, what a refusal or a
// failed extraction leaves, the end, and what the open refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/path_separator.h"
#include "tests/support/archive_walk.h"
#include "tests/support/handle_test.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// The all-ones 32-bit value, passed as the size limit where a test opens an archive without a
// limit of its own.
const unsigned kNoLimit = 0xFFFFFFFFu;
// A refused step's entry name must come back as exactly these 4095 '#' characters, so the test
// expects a refusal to write no name from the archive into the caller's buffer.
const std::string kUnwrittenName(4095, '#');

// Reads the counter out of a temporary name such as "tar17.tmp". rfind at position 0 checks the
// "tar" prefix, and std::stoul stops at the first non-digit, giving 17. A name with no digits
// after "tar" makes std::stoul throw.
unsigned long CounterOf(const std::string& temp_name) {
  EXPECT_EQ(temp_name.rfind("tar", 0), 0u) << temp_name;
  return std::stoul(temp_name.substr(3));
}

// Members used below, such as handle_, temp_, OpenFixture and Close, come from HandleTest; this
// class only hands it the TAR export set.
class TarCalls : public HandleTest {
 protected:
  TarCalls() : HandleTest(kTarExports) {}
};

// dir-and-file.tar yields only its file "d/f", and once the end is reached, every further call
// reports the end again.
TEST_F(TarCalls, DirectoriesArePassedOverAndTheEndRepeats) {
  ASSERT_NE(OpenFixture("dir-and-file.tar", temp_.path()), nullptr);
  Walker walker(kTarExports, handle_, temp_.path());
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_OK);
  EXPECT_EQ(step.entry, "d/f");
  EXPECT_EQ(step.data, "four");
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
}

TEST_F(TarCalls, RefusalUsesNoNameButFailedExtractionDoesAndLeavesItsFile) {
  // The third argument sets a limit of 1000 bytes, and the archive's second entry is refused under
  // it.
  ASSERT_NE(OpenFixture("limit.tar", temp_.path(), 1000), nullptr);
  Walker walker(kTarExports, handle_, temp_.path());
  // The first entry's counter is the base from which every later temporary name in this test is
  // predicted.
  const unsigned long first = CounterOf(walker.First().temp);
  const Step refused = walker.Next();
  EXPECT_EQ(refused.code, RESULT_TOO_LARGE);
  EXPECT_EQ(refused.entry, kUnwrittenName);
  // The temporary-name buffer holds only '#', so the refusal named no temporary file.
  EXPECT_EQ(refused.temp.find_first_not_of('#'), std::string::npos);
  // The entry after the refusal gets first + 1, so the refusal spent no counter value.
  EXPECT_EQ(CounterOf(walker.Next().temp), first + 1);
  EXPECT_TRUE(Close());

  // 10000 bytes recorded, 6000 present: the partial file stays.
  ASSERT_NE(OpenFixture("short-entry.tar", temp_.path()), nullptr);
  const Step failed = Walker(kTarExports, handle_, temp_.path()).First();
  EXPECT_EQ(failed.code, RESULT_FAILURE);
  EXPECT_EQ(failed.entry, "short.bin");
  // After Close and a new open, the counter goes on at first + 2 instead of starting over. The
  // failed step still reports its name and leaves the 6000 bytes it wrote.
  EXPECT_EQ(CounterOf(failed.temp), first + 2);
  ASSERT_TRUE(failed.has_file);
  EXPECT_EQ(failed.data, std::string(6000, 's'));
}

// newc.cpio holds four entries, and then the trailer gives the end. The next call reads the zero
// padding behind the trailer as a header, reports a CRC error and then the end again.
TEST_F(TarCalls, AfterTheCpioTrailerTheZeroPaddingIsABadHeader) {
  ASSERT_NE(OpenFixture("newc.cpio", temp_.path()), nullptr);
  Walker walker(kTarExports, handle_, temp_.path());
  EXPECT_EQ(walker.First().code, RESULT_OK);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(walker.Next().code, RESULT_OK);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_EQ(walker.Next().code, RESULT_CRC_ERROR);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE) << "no header follows the damaged one";
}

TEST_F(TarCalls, ATakenTemporaryNameIsNeverOpened) {
  ASSERT_NE(OpenFixture("no-end-blocks.tar", temp_.path()), nullptr);
  Walker walker(kTarExports, handle_, temp_.path());
  const unsigned long first = CounterOf(walker.First().temp);
  // Gives the name the walk will use `step` calls after the first: a first counter of 5 and a step
  // of 2 give "tar7.tmp".
  const auto name_after = [first](unsigned long step) { return "tar" + std::to_string(first + step) + ".tmp"; };
  // The next two names are taken, by a link to a file elsewhere (a file
  // where the system makes no links) and by a directory.
  ScratchDir elsewhere;
  WriteFile(elsewhere / "target", "untouched");
  // MakeLink may return false, and then a plain file takes the name; the kind check below expects
  // whichever of the two was made.
  const bool linked_name = MakeLink(elsewhere / "target", temp_ / name_after(1));
  if (!linked_name) WriteFile(temp_ / name_after(1), "untouched");
  ASSERT_TRUE(MakeDirectory(temp_ / name_after(2)));

  // The step fails rather than write through the link, and it still reports the taken name it
  // tried.
  const Step linked = walker.Next();
  EXPECT_EQ(linked.code, RESULT_FAILURE);
  EXPECT_EQ(linked.entry, "two.txt");
  EXPECT_EQ(linked.temp, name_after(1));
  EXPECT_EQ(ReadFile(elsewhere / "target"), "untouched");
  EXPECT_EQ(ReadFile(temp_ / name_after(1)), "untouched");
  EXPECT_EQ(KindOf(temp_ / name_after(1)), linked_name ? Kind::kLink : Kind::kFile) << "what held the name stays";

  const Step directory = walker.Next();
  EXPECT_EQ(directory.code, RESULT_FAILURE);
  EXPECT_EQ(directory.entry, "three.txt");
  EXPECT_EQ(KindOf(temp_ / name_after(2)), Kind::kDirectory) << "the directory stays";

  // The taken names cost only their own entries, and the next entry extracts normally.
  const Step after = walker.Next();
  EXPECT_EQ(after.code, RESULT_OK) << "the walk goes on behind the taken names";
  EXPECT_EQ(after.data, "four");
}

// A second First does not restart the walk. It returns the next entry, and the following Next gets
// block512.bin with all 512 bytes, so no entry data was skipped.
TEST_F(TarCalls, AnotherFirstCallGoesOnWithoutSkippingData) {
  ASSERT_NE(OpenFixture("gnu.tar", temp_.path()), nullptr);
  Walker walker(kTarExports, handle_, temp_.path());
  EXPECT_EQ(walker.First().entry, "docs/readme.txt");
  const Step again = walker.First();
  EXPECT_EQ(again.code, RESULT_OK);
  EXPECT_EQ(again.entry, "empty.txt");
  const Step next = walker.Next();
  EXPECT_EQ(next.entry, "block512.bin");
  EXPECT_EQ(next.data.size(), 512u);
  EXPECT_EQ(walker.Next().entry, "block1024.bin");
}

TEST_F(TarCalls, TemporaryDirectoryTooLongMissingOrEndingInASeparator) {
  const std::string too_long(4091, 'd');  // 4091 + "/" + "tarN.tmp" passes 4095
  // The open accepts the over-long directory. Only the extraction into it fails, for one.txt, and
  // the walk goes on.
  ASSERT_NE(OpenFixture("no-end-blocks.tar", too_long), nullptr);
  Walker walker(kTarExports, handle_, too_long);
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_FAILURE);
  EXPECT_EQ(step.entry, "one.txt");
  EXPECT_EQ(walker.Next().entry, "two.txt") << "the walk goes on behind the refusal";
  EXPECT_TRUE(Close());

  // The temporary path's missing directories are made first; a backslash
  // separates them only where the system's paths take it as a separator.
  const std::string missing = temp_ / "made\\on/demand";
  ASSERT_NE(OpenFixture("dir-and-file.tar", missing), nullptr);
  const Step made = Walker(kTarExports, handle_, missing).First();
  EXPECT_EQ(made.code, RESULT_OK);
  EXPECT_EQ(made.data, "four");
  // Where '\\' separates, "made" is a directory along the path. Elsewhere "made\\on" is a single
  // name, so nothing called "made" appears.
  if (platform::IsDirectorySeparator('\\')) {
    EXPECT_EQ(KindOf(temp_ / "made"), Kind::kDirectory);
  } else {
    EXPECT_FALSE(FileExists(temp_ / "made")) << "only directories along the path are made";
  }
  EXPECT_TRUE(Close());

  const std::string trailing = temp_.path() + "/";
  ASSERT_NE(OpenFixture("dir-and-file.tar", trailing), nullptr);
  // The open got the directory with a trailing '/', and the Walker gets it without one. Reading
  // "four" back shows that the temporary file is reachable under the plain directory.
  const Step doubled = Walker(kTarExports, handle_, temp_.path()).First();
  EXPECT_EQ(doubled.code, RESULT_OK);
  EXPECT_EQ(doubled.data, "four");
}

// The cases are a text file, an RPM whose payload kind is unknown, a compress file with
// seventeen-bit codes, a missing path, an empty file and a directory; every one must give a null
// handle.
TEST(TarOpen, RefusesWhatIsNoArchiveOfTheFamily) {
  ScratchDir temp;
  WriteFile(temp / "empty", "");
  for (const std::string& path : {Fixture("plain-text.txt"), Fixture("unknown-payload.rpm"), Fixture("seventeen-bits.Z"),
                                  temp / "missing.tar", temp / "empty", temp.path()}) {
    KESTREL_HANDLE handle = TAR_OpenArchive(path.c_str(), temp.path().c_str(), kNoLimit);
    EXPECT_EQ(handle, nullptr) << path;
    // Closes any handle an unexpected open returned, so one wrong case does not leave it open.
    if (handle != nullptr) TAR_CloseArchive(handle);
  }
  // Close accepts a null handle and reports success, while First and Next on it report failure.
  EXPECT_TRUE(TAR_CloseArchive(nullptr));
  char entry[4096];
  char temp_name[22];
  EXPECT_EQ(TAR_GetFirstFile(nullptr, entry, temp_name), RESULT_FAILURE);
  EXPECT_EQ(TAR_GetNextFile(nullptr, entry, temp_name), RESULT_FAILURE);
}

// A ustar header block for a plain file of the given size.
std::string UstarHeader(const std::string& name, uint64_t size) {
  // The block starts all zero, so unset fields and the byte after each text field stay NUL.
  std::string block(512, '\0');
  const auto put = [&block](size_t at, const std::string& text) { block.replace(at, text.size(), text); };
  // Formats the value as zero-padded octal of the given width. snprintf's terminating NUL is not
  // part of the returned string, so put writes exactly `digits` bytes.
  const auto octal = [](uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llo", digits, static_cast<unsigned long long>(value));
    return std::string(text);
  };
  put(0, name);
  put(100, octal(0644, 7));
  put(108, octal(0, 7));
  put(116, octal(0, 7));
  // Eleven octal digits hold up to 8589934591, enough for the 2^32 + 1000 bytes used below.
  put(124, octal(size, 11));
  put(136, octal(0, 11));
  // The checksum field counts as eight spaces while the sum is taken, as ustar requires. Type '0'
  // marks a plain file, and "ustar\0" with version "00" is the magic.
  put(148, std::string(8, ' '));
  block[156] = '0';
  put(257, std::string("ustar\0" "00", 8));
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  // A sum over 512 bytes is at most 130560, which fits six octal digits. The NUL at 154 ends them,
  // and 155 keeps its space from the fill.
  put(148, octal(sum, 6));
  block[154] = '\0';
  return block;
}

// An entry over 4 GiB is too large whatever the limit (its size cut to 32
// bits would pass), and the header behind it, past 4 GiB, is found: sizes
// and offsets keep 64 bits on a 32-bit build too. The archive is sparse.
TEST_F(TarCalls, EntryOver4GiBIsRefusedAndTheHeaderBehindItFound) {
  // Cut to 32 bits, this size would be 1000, within any limit.
  constexpr uint64_t kHugeSize = (uint64_t{1} << 32) + 1000;
  // This is the header plus the data rounded up to whole blocks. (2^32 + 1000 + 511) / 512 * 512
  // is 2^32 + 1024, so the next header starts at 2^32 + 1536.
  const uint64_t after_huge = 512 + (kHugeSize + 511) / 512 * 512;
  ScratchDir dir;
  const std::string archive = dir / "huge.tar";
  std::string tail = UstarHeader("after.txt", 5) + "after";
  // 517 bytes of header and "after" grow by 507 to 1024, then by 1024 more.
  tail.resize(tail.size() + 507 + 1024, '\0');  // the data's block, then the two end blocks
  ASSERT_TRUE(WriteAt(archive, 0, UstarHeader("huge.bin", kHugeSize)));
  ASSERT_TRUE(WriteAt(archive, after_huge, tail));

  ASSERT_NE(Open(archive, temp_.path()), nullptr);
  Walker walker(kTarExports, handle_, temp_.path());
  // The huge entry is refused, and the next step must still find after.txt past the 4 GiB mark.
  EXPECT_EQ(walker.First().code, RESULT_TOO_LARGE);
  const Step after = walker.Next();
  EXPECT_EQ(after.code, RESULT_OK);
  EXPECT_EQ(after.entry, "after.txt");
  EXPECT_EQ(after.data, "after");
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
}

}  // namespace
}  // namespace kestrel::test
