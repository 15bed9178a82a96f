// The file services the engines ask of the platform: last-write times from
// DOS dates, DOS attributes, the exclusive-open test, creating a temporary
// file whose name nothing holds, positioning a stream or a descriptor beyond
// 4 GiB, telling files apart, making directories and the separators of
// paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/create_new_file.h"
#include "platform/descriptor.h"
#include "platform/dos_attributes.h"
#include "platform/exclusive_open.h"
#include "platform/file_identity.h"
#include "platform/file_stream.h"
#include "platform/file_time.h"
#include "platform/make_directory.h"
#include "platform/path_separator.h"
#include "platform/time_zone.h"
#include "tests/support/test_support.h"

namespace kestrel::platform {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// A failed stat fails the test but still returns the zeroed struct, so the caller carries on and
// compares against zeros.
struct stat StatOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status;
}

// False for a missing path as well as for anything that is not a directory.
bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

// Packs a DOS date and time: years since 1980 in bits 25-31, month in 21-24, day in 16-20, hour in
// 11-15, minute in 5-10 and seconds halved in 0-4. Odd seconds are lost, so second 9 and second 8
// both store 4.
uint32_t Dos(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second) {
  return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) | (second / 2);
}

// Puts the process in UTC for the test's lifetime where the runtime reads
// the zone from TZ; Windows keeps the system's zone.
class UtcZone {
 public:
  // had_tz_ tells an unset TZ from a set one, so the destructor can restore either state exactly.
  UtcZone() {
#ifndef _WIN32
    const char* old_tz = std::getenv("TZ");
    had_tz_ = old_tz != nullptr;
    if (had_tz_) saved_ = old_tz;
    setenv("TZ", "UTC", 1);
    tzset();
#endif
  }
  // tzset must run again after TZ changes back, or the runtime keeps converting in UTC for the
  // tests that follow.
  ~UtcZone() {
#ifndef _WIN32
    if (had_tz_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
#endif
  }
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;
#ifdef _WIN32
  static constexpr bool kFromEnvironment = false;
#else
  static constexpr bool kFromEnvironment = true;
#endif
  // UTC here means no offset from it and no daylight saving.
  static bool InForce() {
    const TimeZone zone = CurrentTimeZone();
    return zone.seconds_west == 0 && !zone.daylight_saving;
  }

 private:
  bool had_tz_ = false;
  std::string saved_;
};

TEST(SetLastWriteTimeFromDos, SetsLocalTimeAndLeavesInvalidDatesAlone) {
  UtcZone utc;
  // Only Windows, which takes no zone from TZ, can be outside UTC at this point; there the test
  // skips.
  if (!UtcZone::kFromEnvironment && !UtcZone::InForce()) {
    GTEST_SKIP() << "the expected times are for UTC, and the system's zone is another";
  }
  // On POSIX the switch to UTC must have taken effect, or every expected time below is off by the
  // zone's offset.
  ASSERT_TRUE(UtcZone::InForce());

  ScratchDir dir;
  const std::string path = dir / "stamped";
  WriteFile(path, "x");
  // The access time is noted so the test can check that only the write time is changed.
  const time_t before_atime = StatOf(path).st_atime;
  ASSERT_TRUE(SetLastWriteTimeFromDos(path.c_str(), Dos(2021, 3, 4, 5, 6, 8)));
  // This is the packed moment read as UTC seconds since the epoch; an offset applied anywhere
  // would shift it by whole hours.
  EXPECT_EQ(StatOf(path).st_mtime, 1614834368);
  EXPECT_EQ(StatOf(path).st_atime, before_atime);

  // Month 13, month 0, the 30th and the 29th of February in 2021, which has no leap day, day 0,
  // hour 24, minute 60, and seconds 62, stored as 31, the one two-second count that fits the five
  // bits but passes 58.
  for (uint32_t invalid : {Dos(2021, 13, 1, 0, 0, 0), Dos(2021, 0, 1, 0, 0, 0), Dos(2021, 2, 30, 0, 0, 0),
                           Dos(2021, 2, 29, 0, 0, 0), Dos(2021, 1, 0, 0, 0, 0), Dos(2021, 1, 1, 24, 0, 0),
                           Dos(2021, 1, 1, 0, 60, 0), Dos(2021, 1, 1, 0, 0, 62)}) {
    EXPECT_FALSE(SetLastWriteTimeFromDos(path.c_str(), invalid)) << std::hex << invalid;
    // A refused date leaves the write time as the valid call set it.
    EXPECT_EQ(StatOf(path).st_mtime, 1614834368);
  }
  // 2020 is a leap year, so its 29th of February is accepted.
  EXPECT_TRUE(SetLastWriteTimeFromDos(path.c_str(), Dos(2020, 2, 29, 0, 0, 0)));
}

TEST(ApplyDosAttributes, KeepsWhatTheSystemHasAndDropsTheRest) {
  ScratchDir dir;
  const std::string path = dir / "file";
  WriteFile(path, "x");
#ifdef _WIN32
  // The archive bit is left out of the comparison: Wine reports it on every
  // file whatever was set.
  const auto kept = [&] {
    // Only the bits the test sets or must see cleared are compared.
    return GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                               FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE);
  };
  constexpr unsigned kOtherBits = 0x10 | 0x40 | 0x80;  // directory, device, normal: never set from an archive
  EXPECT_TRUE(ApplyDosAttributes(path.c_str(), kDosAttributeHidden | kDosAttributeSystem | kOtherBits));
  EXPECT_EQ(kept(), DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM});
  EXPECT_TRUE(ApplyDosAttributes(path.c_str(), kDosAttributeReadOnly | kDosAttributeArchive));
  EXPECT_EQ(kept(), DWORD{FILE_ATTRIBUTE_READONLY});
  EXPECT_TRUE(ApplyDosAttributes(path.c_str(), 0));
  EXPECT_EQ(kept(), DWORD{0});
#else
  // The starting mode is set outright so the expected modes do not depend on the umask.
  chmod(path.c_str(), 0664);
  EXPECT_TRUE(ApplyDosAttributes(path.c_str(), kDosAttributeHidden | kDosAttributeSystem | kDosAttributeArchive));
  // Hidden, system and archive have no POSIX counterpart, so the permission bits stay as they
  // were.
  EXPECT_EQ(StatOf(path).st_mode & 0777, 0664u);
  EXPECT_TRUE(ApplyDosAttributes(path.c_str(), kDosAttributeReadOnly | kDosAttributeArchive));
  // Read-only clears every write bit: 0664 becomes 0444.
  EXPECT_EQ(StatOf(path).st_mode & 0777, 0444u);
#endif
}

TEST(CanOpenExclusively, OnlyAClosedWritableFileQualifies) {
  ScratchDir dir;
  const std::string path = dir / "file";
  WriteFile(path, "x");
  EXPECT_TRUE(CanOpenExclusively(path.c_str()));

  std::FILE* held = std::fopen(path.c_str(), "rb");
  ASSERT_NE(held, nullptr);
  // An open reader elsewhere is enough for the exclusive test to fail; once it closes, the file
  // qualifies again.
  EXPECT_FALSE(CanOpenExclusively(path.c_str()));
  std::fclose(held);
  EXPECT_TRUE(CanOpenExclusively(path.c_str()));

  // A file the owner can only read fails, as do a missing path and a directory.
  chmod(path.c_str(), S_IRUSR);
  EXPECT_FALSE(CanOpenExclusively(path.c_str()));
  EXPECT_FALSE(CanOpenExclusively((dir / "missing").c_str()));
  EXPECT_FALSE(CanOpenExclusively(dir.path().c_str()));
}

TEST(CreateNewFile, MakesAFreshFileAndNeverOpensWhatHoldsTheName) {
  ScratchDir dir;
  const std::string fresh = dir / "fresh";
  std::FILE* file = CreateNewFile(fresh.c_str());
  ASSERT_NE(file, nullptr);
  std::fputs("data", file);
  std::fclose(file);
  EXPECT_EQ(ReadFile(fresh), "data");

  // A directory holds the second name, so both a file and a directory are tried as taken names.
  MakeDirectory((dir / "subdir").c_str());
  for (const char* taken : {"fresh", "subdir"}) {
    EXPECT_EQ(CreateNewFile((dir / taken).c_str()), nullptr) << taken;
  }
  // The refused call did not truncate or rewrite the existing file.
  EXPECT_EQ(ReadFile(fresh), "data");
  EXPECT_TRUE(IsDirectory(dir / "subdir"));
}

TEST(CreateNewFile, NeverFollowsALink) {
#ifdef _WIN32
  GTEST_SKIP() << "making a symbolic link on Windows takes a privilege the tests do not have";
#else
  // A link to a file elsewhere and a dangling link: each stays as it was,
  // and nothing is written through the link.
  ScratchDir dir;
  ScratchDir elsewhere;
  const std::string target = elsewhere / "target";
  WriteFile(target, "keep");
  ASSERT_EQ(symlink(target.c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((elsewhere / "absent").c_str(), (dir / "dangling").c_str()), 0);
  for (const char* taken : {"link", "dangling"}) {
    EXPECT_EQ(CreateNewFile((dir / taken).c_str()), nullptr) << taken;
  }
  EXPECT_EQ(ReadFile(target), "keep");
  EXPECT_FALSE(test::FileExists(elsewhere / "absent"));
#endif
}

TEST(GetFileIdentity, TellsTwoSpellingsOfOneFileFromTwoFiles) {
  ScratchDir dir;
  WriteFile(dir / "one", "1");
  WriteFile(dir / "two", "2");
  FileIdentity one;
  FileIdentity again;
  FileIdentity two;
  ASSERT_TRUE(GetFileIdentity((dir / "one").c_str(), &one));
  // "./one" spells the same file differently, so its identity must equal that of "one".
  ASSERT_TRUE(GetFileIdentity((dir / "./one").c_str(), &again));
  ASSERT_TRUE(GetFileIdentity((dir / "two").c_str(), &two));
  EXPECT_TRUE(one == again);
  EXPECT_FALSE(one == two);
  // A missing file gives false.
  EXPECT_FALSE(GetFileIdentity((dir / "missing").c_str(), &two));
}

TEST(MakeDirectory, MakesOneLevelAndPassesOverWhatExists) {
  ScratchDir dir;
  MakeDirectory((dir / "made").c_str());
  // The second call on an existing directory passes over it without fault.
  MakeDirectory((dir / "made").c_str());
  // Only one level is made: with "absent" missing, neither it nor "below" appears.
  MakeDirectory((dir / "absent/below").c_str());
  // An empty path is passed to MakeDirectory too; only the two checks below are made after it.
  MakeDirectory("");
  EXPECT_TRUE(IsDirectory(dir / "made"));
  EXPECT_FALSE(test::FileExists(dir / "absent"));
}

TEST(PathSeparators, DirectoriesSeparateAsTheSystemsPathsDoNamesByEitherSlash) {
#ifdef _WIN32
  constexpr bool kBackslashSeparates = true;
#else
  constexpr bool kBackslashSeparates = false;
#endif
  EXPECT_TRUE(IsDirectorySeparator('/'));
  EXPECT_EQ(IsDirectorySeparator('\\'), kBackslashSeparates);
  // The separators sit at indices 1 ('\\'), 3 ('/') and 5 ('\\'); where the backslash does not
  // separate directories, the last directory separator is the '/' at 3.
  const char path[] = "a\\b/c\\d";
  EXPECT_EQ(LastDirectorySeparator(path, sizeof path - 1), kBackslashSeparates ? path + 5 : path + 3);
  // A length of 1 covers only 'a', which holds no separator.
  EXPECT_EQ(LastDirectorySeparator(path, 1), nullptr);
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_TRUE(IsPathSeparator('\\'));
  EXPECT_FALSE(IsPathSeparator(':'));
  EXPECT_EQ(LastPathSeparator(path, sizeof path - 1), path + 5);
  // A length of 3 covers "a\\b", so the last separator is the backslash at index 1.
  EXPECT_EQ(LastPathSeparator(path, 3), path + 1);
  EXPECT_EQ(LastPathSeparator(path, 1), nullptr);
}

// Binary mode: no line end or end-of-file byte is changed on the way.
TEST(OpenFileForReading, ReadsTheBytesAsStoredAndRemoveFileTakesThemAway) {
  ScratchDir dir;
  const std::string path = dir / "bytes";
  // The explicit length keeps the NUL and the bytes behind it; the CR LF, the lone LF and the 0x1a
  // byte are what a text-mode open would change.
  const std::string stored("one\r\ntwo\n\x1a\0three", 15);
  WriteFile(path, stored);
  FileHandle file(OpenFileForReading(path.c_str()));
  ASSERT_TRUE(file);
  char read_back[32] = {};
  // Asking for 32 bytes and getting exactly the stored count shows nothing was added, dropped or
  // translated.
  EXPECT_EQ(std::fread(read_back, 1, sizeof read_back, file.get()), stored.size());
  EXPECT_EQ(std::string(read_back, stored.size()), stored);
  // release hands the stream to CloseFile, so the FileHandle does not close it a second time.
  EXPECT_TRUE(CloseFile(file.release()));
  EXPECT_EQ(OpenFileForReading((dir / "missing").c_str()), nullptr);

  EXPECT_TRUE(RemoveFile(path.c_str()));
  EXPECT_FALSE(test::FileExists(path));
  // A second removal of the same path fails.
  EXPECT_FALSE(RemoveFile(path.c_str()));
}

// A sparse file with one byte past 4 GiB: the position is never cut to 32
// bits on the way. A position cut on the way in or out shows in the size.
TEST(SeekFile, ReachesAndTellsPositionsBeyond4GiB) {
  ScratchDir dir;
  const std::string path = dir / "sparse";
  // Five GiB plus 7: cut to 32 bits this would be 1 GiB plus 7, so a cut position shows at once in
  // the size or the byte read.
  const int64_t beyond = (int64_t{5} << 30) + 7;
  std::FILE* written = std::fopen(path.c_str(), "wb");
  ASSERT_NE(written, nullptr);
  // Seeking past the end and writing one byte gives a file of beyond + 1 bytes whose earlier bytes
  // are a hole.
  ASSERT_TRUE(SeekFile(written, beyond, SEEK_SET));
  ASSERT_EQ(std::fputc('x', written), 'x');
  ASSERT_EQ(std::fclose(written), 0);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(SeekFile(file, 0, SEEK_END));
  // The size is read as the position at the end.
  EXPECT_EQ(TellFile(file), beyond + 1);
  ASSERT_TRUE(SeekFile(file, beyond, SEEK_SET));
  EXPECT_EQ(std::fgetc(file), 'x');
  EXPECT_EQ(TellFile(file), beyond + 1);
  // After the 'x' the position is beyond + 1; two back is beyond - 1.
  ASSERT_TRUE(SeekFile(file, -2, SEEK_CUR));
  EXPECT_EQ(TellFile(file), beyond - 1);
  // A negative absolute position is refused.
  EXPECT_FALSE(SeekFile(file, -1, SEEK_SET));
  std::fclose(file);

  // A descriptor for zlib reads from the same place: one byte is inflated
  // from there.
  const int descriptor = OpenDescriptorForReading(path.c_str());
  ASSERT_NE(descriptor, kNoDescriptor);
  // The descriptor is positioned before zlib takes it, so reading starts at the 'x'.
  ASSERT_TRUE(SeekDescriptor(descriptor, beyond));
  // The byte is not gzip data, so gzread passes it through unchanged in zlib's transparent mode.
  gzFile stream = gzdopen(descriptor, "rb");
  ASSERT_NE(stream, nullptr);
  char byte = 0;
  EXPECT_EQ(gzread(stream, &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  // gzclose also closes the descriptor.
  gzclose(stream);
  EXPECT_EQ(OpenDescriptorForReading((dir / "missing").c_str()), kNoDescriptor);
}

}  // namespace
}  // namespace kestrel::platform
