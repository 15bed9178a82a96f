// The RAR call sequence: restarts, refusals, the end, solid sets opened at a
// later volume, path limits, the temporary files and what lies beside them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/temp_name.h"
#include "tests/support/archive_walk.h"
#include "tests/support/handle_test.h"
#include "tests/support/planted_name.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// The same all-ones value the address space test passes to ask for no size limit.
const unsigned kNoLimit = 0xFFFFFFFFu;

// Temporary names start with "rar" and then the counter; stoul stops at the first non-digit, so
// "rar7000.tmp" gives 7000.
unsigned long CounterOf(const std::string& temp_name) {
  EXPECT_EQ(temp_name.rfind("rar", 0), 0u) << temp_name;
  return std::stoul(temp_name.substr(3));
}

// True when the buffer holds only '#' characters, and also when it is empty.
bool Untouched(const std::string& buffer) { return buffer.find_first_not_of('#') == std::string::npos; }

class RarCalls : public HandleTest {
 protected:
  RarCalls() : HandleTest(kRarExports) {}
};

TEST_F(RarCalls, FirstRestartsTheWalkAndNamesKeepCounting) {
  ASSERT_NE(Open(Fixture("plain.rar"), temp_.path()), nullptr);
  Walker walker(kRarExports, handle_, temp_.path());
  // Next before any First fails: no walk has been prepared.
  EXPECT_EQ(walker.Next().code, RESULT_FAILURE) << "a walk starts with the first-file call";
  const Step first = walker.First();
  EXPECT_EQ(first.code, RESULT_OK);
  EXPECT_EQ(first.entry, "docs\\readme.txt");
  EXPECT_EQ(walker.Next().entry, "empty.txt");

  const Step again = walker.First();
  EXPECT_EQ(again.code, RESULT_OK);
  EXPECT_EQ(again.entry, first.entry);
  EXPECT_EQ(again.data, first.data);
  // The two entries extracted before the restart each took a counter value, so the restart's file
  // is numbered two past the first one's.
  EXPECT_EQ(CounterOf(again.temp), CounterOf(first.temp) + 2);
  // The archive has four entries: after the restarted first one, three more extract, and then the
  // end comes.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(walker.Next().code, RESULT_OK);
  // The end repeats on every later call.
  for (int i = 0; i < 3; ++i) {
    const Step end = walker.Next();
    EXPECT_EQ(end.code, RESULT_END_OF_ARCHIVE);
    EXPECT_TRUE(Untouched(end.entry) && Untouched(end.temp)) << "the end writes neither buffer";
  }
}

// Behind an encrypted solid entry the rest is only listed; a restart
// decodes from the first entry again.
TEST_F(RarCalls, FirstAfterAListedRestDecodesAgain) {
  ASSERT_NE(Open(Fixture("solid-encrypted.rar"), temp_.path()), nullptr);
  Walker walker(kRarExports, handle_, temp_.path());
  const Step first = walker.First();
  EXPECT_EQ(first.code, RESULT_OK);
  // Each entry behind the encrypted solid one is reported as encrypted, with its name but no file.
  for (const char* listed : {"b.txt", "c.txt", "d.txt"}) {
    const Step step = walker.Next();
    EXPECT_EQ(step.code, RESULT_ENCRYPTED);
    EXPECT_EQ(step.entry, listed);
    EXPECT_FALSE(step.has_file);
  }
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  const Step again = walker.First();
  EXPECT_EQ(again.code, RESULT_OK);
  EXPECT_EQ(again.data, first.data);
  EXPECT_EQ(walker.Next().code, RESULT_ENCRYPTED);
}

TEST_F(RarCalls, RestartReopensTheArchiveAndTriesAgainAfterAFailure) {
  ScratchDir copies;
  const std::string archive = copies / "plain.rar";
  WriteFile(archive, ReadFile(Fixture("plain.rar")));
  ASSERT_NE(Open(archive, temp_.path()), nullptr);
  Walker walker(kRarExports, handle_, temp_.path());
  EXPECT_EQ(walker.First().code, RESULT_OK);
  // Where removing an open file fails, the reopen below cannot be made to fail, so the test skips.
  if (std::remove(archive.c_str()) != 0) GTEST_SKIP() << "this system removes no file that is held open";
  // First reopens the archive, so a file gone from under the handle gives an open error.
  EXPECT_EQ(walker.First().code, RESULT_OPEN_ERROR);
  // A failed restart leaves no walk, so Next fails.
  EXPECT_EQ(walker.Next().code, RESULT_FAILURE) << "no walk was prepared";
  WriteFile(archive, "not an archive at all");
  // Bytes that are no archive give a bad-archive code on the next restart.
  EXPECT_EQ(walker.First().code, RESULT_BAD_ARCHIVE);
  // Once the archive is restored, First succeeds on the same handle again.
  WriteFile(archive, ReadFile(Fixture("plain.rar")));
  const Step again = walker.First();
  EXPECT_EQ(again.code, RESULT_OK);
  EXPECT_EQ(again.entry, "docs\\readme.txt");
}

TEST_F(RarCalls, RefusalsReportBothNamesAndTakeACounterValue) {
  // 100 is the size limit; over.bin, the second entry, is larger.
  ASSERT_NE(Open(Fixture("limits.rar"), temp_.path(), 100), nullptr);
  Walker walker(kRarExports, handle_, temp_.path());
  const Step exact = walker.First();
  const Step over = walker.Next();
  EXPECT_EQ(over.code, RESULT_TOO_LARGE);
  EXPECT_EQ(over.entry, "over.bin");
  // The refused entry still takes the next counter value, one past the entry before it.
  EXPECT_EQ(CounterOf(over.temp), CounterOf(exact.temp) + 1);
  EXPECT_FALSE(over.has_file);
}

TEST_F(RarCalls, SolidSetOpenedAtALaterVolumeGivesVolumeOrderOnEveryCall) {
  // Later volumes of solid sets, in both the older and the RAR5 naming.
  for (const char* later : {"solid.part2.rar", "solid.part3.rar", "rar5-solid-vols.part2.rar"}) {
    ASSERT_NE(Open(Fixture(later), temp_.path()), nullptr) << later;
    Walker walker(kRarExports, handle_, temp_.path());
    // First and Next alternate over four calls; each gives the volume-order code and writes
    // neither buffer.
    for (int call = 0; call < 4; ++call) {
      const Step step = call % 2 == 0 ? walker.First() : walker.Next();
      EXPECT_EQ(step.code, RESULT_VOLUME_ORDER) << later << " call " << call;
      EXPECT_TRUE(Untouched(step.entry) && Untouched(step.temp)) << later;
    }
    EXPECT_TRUE(Close());
    handle_ = nullptr;
  }
  // No call on any of the sets left a temporary file.
  EXPECT_TRUE(temp_.Files().empty());
}

// A path of exactly length characters naming a copy of the archive.
std::string PathOfLength(const ScratchDir& dir, size_t length, const std::string& archive) {
  // Adds 200-character directories while one more still leaves room for a separator and a file
  // name of at least 20 characters.
  std::string path = dir.path();
  while (path.size() + 1 + 200 + 1 + 20 < length) {
    path += "/" + std::string(200, 'd');
    MakeDirectory(path);
  }
  // The final name fills the path to exactly length characters, the 1 being its separator.
  path += "/" + std::string(length - path.size() - 1, 'f');
  WriteFile(path, ReadFile(archive));
  return path;
}

TEST_F(RarCalls, PathLimitsAtOpen) {
  SKIP_ON_WINDOWS("its paths end at 260 characters, before the limits of 1024 tested");
  ScratchDir long_paths;
  const std::string archive_1024 = PathOfLength(long_paths, 1024, Fixture("plain.rar"));
  const std::string archive_1025 = PathOfLength(long_paths, 1025, Fixture("plain.rar"));
  // One character over the limit and the open is refused with no handle.
  EXPECT_EQ(RAR_OpenArchive(archive_1025.c_str(), temp_.path().c_str(), kNoLimit), nullptr);
  ASSERT_NE(Open(archive_1024, temp_.path()), nullptr);
  EXPECT_EQ(Walker(kRarExports, handle_, temp_.path()).First().code, RESULT_OK);
  EXPECT_TRUE(Close());
  handle_ = nullptr;

  // The longest directory accepted still holds its files: they are written
  // by Kestrel, not in a buffer of the library's.
  std::string dir_1023 = long_paths.path() + "/t";
  while (dir_1023.size() + 201 <= 1023) dir_1023 += "/" + std::string(200, 't');
  // The last component brings the directory to exactly 1023 characters.
  dir_1023 += "/" + std::string(1023 - dir_1023.size() - 1, 't');
  ASSERT_EQ(dir_1023.size(), 1023u);
  ASSERT_TRUE(MakeDirectories(dir_1023));
  const std::string dir_1024 = dir_1023 + "x";
  // A temporary directory of 1024 characters is refused at open.
  EXPECT_EQ(RAR_OpenArchive(Fixture("plain.rar").c_str(), dir_1024.c_str(), kNoLimit), nullptr);
  ASSERT_NE(Open(Fixture("plain.rar"), dir_1023), nullptr);
  const Step step = Walker(kRarExports, handle_, dir_1023).First();
  EXPECT_EQ(step.code, RESULT_OK);
  EXPECT_TRUE(step.has_file);
  // The extracted file lies in the long directory, not in temp_, so it is removed here.
  std::remove((dir_1023 + "/" + step.temp).c_str());
}

TEST_F(RarCalls, TemporaryFileThatCannotBeCreated) {
  // A missing temporary directory is accepted at open; only creating each file fails.
  const std::string missing = temp_ / "no-such-dir";
  ASSERT_NE(Open(Fixture("plain.rar"), missing), nullptr);
  Walker walker(kRarExports, handle_, missing);
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_CREATE_ERROR);
  EXPECT_EQ(step.entry, "docs\\readme.txt");
  // The failure does not stop the walk: the next entry meets the same error.
  EXPECT_EQ(walker.Next().code, RESULT_CREATE_ERROR) << "the walk goes on behind it";
}

// The temporary directory may be shared: whatever already holds a name (a
// file, an empty directory, a link where the system makes links) is left as
// it stands, and the entry is reported as one whose file could not be
// created; the entries behind the held names are extracted.
TEST_F(RarCalls, TemporaryFileNeverTakesANameThatIsHeld) {
  const std::string dir = temp_ / "work";
  ASSERT_TRUE(MakeDirectory(dir));
  // Fixing the counter makes the next names rar7000.tmp, rar7001.tmp and on, so they can be
  // planted in advance.
  constexpr unsigned kFirst = 7000;
  SetTempNameCounterForTesting(Family::kRar, kFirst);
  std::vector<std::unique_ptr<PlantedThing>> held;
  for (Planted kind : kEveryPlantedKind) {
    // held.size() is read before the push, so the names stay consecutive even when a kind that
    // cannot be planted here is passed over.
    const std::string name = "rar" + std::to_string(kFirst + held.size()) + ".tmp";
    if (CanPlant(kind)) held.push_back(std::make_unique<PlantedThing>(kind, dir + "/" + name));
  }

  ASSERT_NE(Open(Fixture("plain.rar"), dir), nullptr);
  Walker walker(kRarExports, handle_, dir);
  Step step = walker.First();
  // The first held.size() entries land on the held names in order; each is refused with a create
  // error and the planted thing is left unchanged.
  for (size_t i = 0; i < held.size(); ++i, step = walker.Next()) {
    EXPECT_EQ(step.temp, "rar" + std::to_string(kFirst + i) + ".tmp");
    EXPECT_EQ(step.code, RESULT_CREATE_ERROR) << step.temp;
    EXPECT_TRUE(held[i]->Unchanged()) << step.temp;
  }
  // Every entry behind the held names extracts normally up to the end.
  for (; step.code != RESULT_END_OF_ARCHIVE; step = walker.Next()) EXPECT_EQ(step.code, RESULT_OK) << step.entry;
}

TEST_F(RarCalls, EntryModesFromTheArchiveAreNotApplied) {
  ASSERT_NE(Open(Fixture("plain.rar"), temp_.path()), nullptr);
  Walker walker(kRarExports, handle_, temp_.path());
  walker.First();
  walker.Next();
  walker.Next();
  const Step unix_entry = walker.Next();
  ASSERT_EQ(unix_entry.entry, "unix.txt");
  // The file must stay readable and writable by its owner whatever mode the archive records.
  EXPECT_TRUE(OwnerMayReadAndWrite(temp_ / unix_entry.temp))
      << "the archive gives mode 0; the scanner must still read the file";
}

TEST_F(RarCalls, MissingVolumeEndsTheWalkWithNothingCreatedBesideTheArchive) {
  ScratchDir sets;
  // Only the first volume is copied, so the set's next volume is missing beside it.
  WriteFile(sets / "broken.part1.rar", ReadFile(Fixture("broken.part1.rar")));
  ASSERT_NE(Open(sets / "broken.part1.rar", temp_.path()), nullptr);
  Walker walker(kRarExports, handle_, temp_.path());
  EXPECT_EQ(walker.First().code, RESULT_OK);
  const Step split = walker.Next();
  // b.txt runs on into the missing volume, so it gives a CRC error and no file.
  EXPECT_EQ(split.code, RESULT_CRC_ERROR);
  EXPECT_EQ(split.entry, "b.txt");
  EXPECT_FALSE(split.has_file);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  // Nothing, such as a rebuilt or a placeholder volume, was created beside the archive.
  EXPECT_EQ(sets.Files(), std::vector<std::string>{"broken.part1.rar"});
}

// Recovery volumes beside a set with a missing volume are left alone.
TEST_F(RarCalls, MissingVolumeIsNotRebuiltFromRecoveryVolumes) {
  const std::string made = Fixture("recovery");
  // The recovery fixtures exist only when the rar tool could make them.
  if (KindOf(made) != Kind::kDirectory) GTEST_SKIP() << "the rar tool, which makes recovery volumes, is not installed";
  ScratchDir sets;
  for (const std::string& name : ListDirectory(made)) {
    // Every file of the set but its second volume is copied, so the recovery volumes could rebuild
    // it.
    if (name != "set.part2.rar") WriteFile(sets / name, ReadFile(made + "/" + name));
  }
  ASSERT_TRUE(FileExists(sets / "set.part1.rev"));
  const std::vector<std::string> before = sets.Files();

  ASSERT_NE(Open(sets / "set.part1.rar", temp_.path()), nullptr);
  Walker walker(kRarExports, handle_, temp_.path());
  // The entry that needs the missing volume fails its check instead of being rebuilt.
  EXPECT_EQ(walker.First().code, RESULT_CRC_ERROR);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  // The directory of the set holds exactly what it held before the walk.
  EXPECT_EQ(sets.Files(), before);
  EXPECT_TRUE(temp_.Files().empty());
}

// Closing a null handle reports success.
TEST(RarClose, NullHandle) { EXPECT_TRUE(RAR_CloseArchive(nullptr)); }

}  // namespace
}  // namespace kestrel::test
