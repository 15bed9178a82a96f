// Single get calls: what a file looks like after extraction, what stays on
// disk after a failure, and how a handle moves between calls.
#include <gtest/gtest.h>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// All ones, passed as the limit when a test sets none.
constexpr unsigned kNoLimit = 0xFFFFFFFFu;

// Opens a fixture through a writable path buffer, as a host does.
class OpenArchive {
 public:
  // The extra zero byte lies inside the string's size, so data() is a writable, terminated buffer
  // like a host's.
  OpenArchive(const std::string& archive, const std::string& temp_dir, unsigned limit = kNoLimit)
      : path_(archive) {
    path_.resize(archive.size() + 1, '\0');
    handle_ = ARJ_OpenArchive(path_.data(), temp_dir.c_str(), limit);
  }
  ~OpenArchive() { ARJ_CloseArchive(handle_); }
  KESTREL_HANDLE handle() const { return handle_; }
  // c_str() copied into a string stops at the first zero byte, which leaves out the added
  // terminator.
  std::string path() const { return path_.c_str(); }

 private:
  std::string path_;
  KESTREL_HANDLE handle_ = nullptr;
};

// Drops the three-letter prefix; stoul stops at ".tmp", so "arj12.tmp" gives 12.
unsigned TempNumber(const std::string& temp) { return static_cast<unsigned>(std::stoul(temp.substr(3))); }

TEST(ArjCalls, StampsFilesWithTheEntrysTimeAndReadOnlyAttribute) {
  UtcZone utc;
  // UtcZone puts UTC in force for the test; where the system does not take it, the expected times
  // cannot hold.
  if (!UtcZone::InForce()) GTEST_SKIP() << "the expected times are for UTC, and the system's zone is another";
  ScratchDir temp;
  OpenArchive arj(Fixture("times.arj"), temp.path());
  ASSERT_NE(arj.handle(), nullptr);
  Walker walker(kArjExports, arj.handle(), temp.path());

  const Step unix_entry = walker.First();
  ASSERT_EQ(unix_entry.code, RESULT_OK);
  EXPECT_EQ(LastWriteTime(temp / unix_entry.temp), 1600000000);  // UNIX time, through DOS form

  const Step dos_entry = walker.Next();
  ASSERT_EQ(dos_entry.code, RESULT_OK);
  EXPECT_EQ(LastWriteTime(temp / dos_entry.temp), 1614834368);  // 2021-03-04 05:06:08
  EXPECT_TRUE(OwnerMayReadAndWrite(temp / dos_entry.temp));

  const Step readonly = walker.Next();
  ASSERT_EQ(readonly.code, RESULT_OK);
  EXPECT_TRUE(IsReadOnly(temp / readonly.temp));
  EXPECT_EQ(readonly.data, "read only\n");
}

TEST(ArjCalls, DamagedReadOnlyFileStaysOnDisk) {
  ScratchDir temp;
  OpenArchive arj(Fixture("readonly-bad-crc.arj"), temp.path());
  Walker walker(kArjExports, arj.handle(), temp.path());
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_CRC_ERROR);
  EXPECT_EQ(step.entry, "kept.txt");
  EXPECT_TRUE(step.has_file);
}

TEST(ArjCalls, TemporaryPathTooLongFailsEachEntryAndTheWalkGoesOn) {
  ScratchDir temp;
  // A 600-character directory name makes every temporary path too long, so each entry fails, yet
  // the walk still reaches the end.
  const std::string long_dir = temp.path() + "/" + std::string(600, 'd');
  OpenArchive arj(Fixture("garbled.arj"), long_dir);
  Walker walker(kArjExports, arj.handle(), long_dir);
  const Step first = walker.First();
  EXPECT_EQ(first.code, RESULT_FAILURE);
  EXPECT_EQ(first.entry, "secret.txt");
  EXPECT_EQ(walker.Next().code, RESULT_FAILURE);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
}

// An encrypted entry writes no file, but its temporary number is used up, so the next entry's is
// one higher.
TEST(ArjCalls, RefusedEntriesConsumeATemporaryName) {
  ScratchDir temp;
  OpenArchive arj(Fixture("garbled.arj"), temp.path());
  Walker walker(kArjExports, arj.handle(), temp.path());
  const Step garbled = walker.First();
  const Step after = walker.Next();
  ASSERT_EQ(garbled.code, RESULT_ENCRYPTED);
  ASSERT_EQ(after.code, RESULT_OK);
  EXPECT_FALSE(garbled.has_file);
  EXPECT_EQ(TempNumber(after.temp), TempNumber(garbled.temp) + 1);
}

TEST(ArjCalls, GetFirstFileStartsAgainAndGetNextFileReadsOnBehindTheEnd) {
  ScratchDir temp;
  OpenArchive arj(Fixture("m1-sizes.arj"), temp.path());
  Walker walker(kArjExports, arj.handle(), temp.path());
  EXPECT_EQ(walker.First().entry, "size-0.txt");
  EXPECT_EQ(walker.Next().entry, "size-1.txt");
  // GetFirstFile after GetNextFile starts from the first entry again.
  EXPECT_EQ(walker.First().entry, "size-0.txt");

  OpenArchive plain(Fixture("built-plain.arj"), temp.path());
  Walker plain_walker(kArjExports, plain.handle(), temp.path());
  EXPECT_EQ(plain_walker.First().code, RESULT_OK);
  EXPECT_EQ(plain_walker.Next().code, RESULT_END_OF_ARCHIVE);
  // Behind the end marker is the end of the file: a read failure, once.
  EXPECT_EQ(plain_walker.Next().code, RESULT_FAILURE);
  // After that one failure the handle answers end of archive again, and GetFirstFile still
  // restarts it.
  EXPECT_EQ(plain_walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_EQ(plain_walker.First().code, RESULT_OK);
}

// Two handles: the first's CRC error must not show in the second's result.
TEST(ArjCalls, ErrorOfOneCallDoesNotLeakIntoTheNext) {
  ScratchDir temp;
  OpenArchive damaged(Fixture("bad-header-crc.arj"), temp.path());
  EXPECT_EQ(Walker(kArjExports, damaged.handle(), temp.path()).First().code, RESULT_CRC_ERROR);
  OpenArchive fine(Fixture("ext-bad-crc.arj"), temp.path());
  EXPECT_EQ(Walker(kArjExports, fine.handle(), temp.path()).First().code, RESULT_OK);
}

// The temporary directory may be shared: a name someone else holds is never
// written through or replaced; that entry fails and the walk goes on.
TEST(ArjCalls, TakenTemporaryNameFailsTheEntryAndIsLeftAlone) {
  ScratchDir temp;
  ScratchDir elsewhere;
  WriteFile(elsewhere / "target", "not ours");
  OpenArchive arj(Fixture("limit.arj"), temp.path());
  Walker walker(kArjExports, arj.handle(), temp.path());
  // Learn the next names, then plant a file and a link under them (a
  // directory where the system makes no links).
  const unsigned number = TempNumber(walker.First().temp);
  const std::string planted = "arj" + std::to_string(number + 1) + ".tmp";
  const std::string link = "arj" + std::to_string(number + 2) + ".tmp";
  WriteFile(temp / planted, std::string(5000, 'x'));
  ASSERT_TRUE(MakeLink(elsewhere / "target", temp / link) || (!LinksCanBeMade() && MakeDirectory(temp / link)));

  const Step on_file = walker.First();
  EXPECT_EQ(on_file.temp, planted);
  EXPECT_EQ(on_file.code, RESULT_FAILURE);
  const Step on_link = walker.Next();
  EXPECT_EQ(on_link.temp, link);
  EXPECT_EQ(on_link.code, RESULT_FAILURE);
  const Step after = walker.Next();
  EXPECT_EQ(after.code, RESULT_OK);
  EXPECT_EQ(after.entry, "small.bin");
  // The planted file and the link's target keep their bytes: neither was written through.
  EXPECT_EQ(ReadFile(temp / planted), std::string(5000, 'x'));
  EXPECT_EQ(ReadFile(elsewhere / "target"), "not ours");
}

// The null-handle contract for the ARJ exports alone.
TEST(ArjCalls, CloseOfNullHandleSucceedsAndGetCallsFail) {
  char entry[4096];
  char temp[22];
  EXPECT_TRUE(ARJ_CloseArchive(nullptr));
  EXPECT_EQ(ARJ_GetFirstFile(nullptr, entry, temp), RESULT_FAILURE);
  EXPECT_EQ(ARJ_GetNextFile(nullptr, entry, temp), RESULT_FAILURE);
}

}  // namespace
}  // namespace kestrel::test
