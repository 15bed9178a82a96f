// The ZIP call sequence: restarts, the end, temporary names and paths, and
// what the close reports.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/archive_walk.h"
#include "tests/support/handle_test.h"
#include "tests/support/planted_name.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// The largest unsigned value, passed as the size limit.
const unsigned kNoLimit = 0xFFFFFFFFu;

// std::stoul stops at the first non-digit, so "zip7.tmp" gives 7; a name with no digits after the
// prefix throws.
unsigned long CounterOf(const std::string& temp_name) {
  EXPECT_EQ(temp_name.rfind("zip", 0), 0u) << temp_name;
  return std::stoul(temp_name.substr(3));
}

class ZipCalls : public HandleTest {
 protected:
  ZipCalls() : HandleTest(kZipExports) {}
};

// Next straight after open must start at the first entry, and Next past the end must keep
// reporting the end rather than wrap.
TEST_F(ZipCalls, NextAfterOpenOffersFirstEntryAndFirstRestartsLater) {
  ASSERT_NE(OpenFixture("stored.zip", temp_.path()), nullptr);
  Walker walker(kZipExports, handle_, temp_.path());
  const Step first = walker.Next();
  EXPECT_EQ(first.code, RESULT_OK);
  EXPECT_EQ(first.entry, "a.txt");
  EXPECT_EQ(walker.Next().entry, "b.bin");
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);

  const Step again = walker.First();
  EXPECT_EQ(again.code, RESULT_OK);
  EXPECT_EQ(again.entry, "a.txt");
  EXPECT_EQ(again.data, first.data);
  // If a.txt took N, b.bin took N + 1, and the restart's a.txt must take N + 2 rather than reuse
  // N.
  EXPECT_EQ(CounterOf(again.temp), CounterOf(first.temp) + 2) << "a restart takes a new name";
}

TEST_F(ZipCalls, RefusalsUseNoNameButFailedChecksDo) {
  ASSERT_NE(OpenFixture("encrypted.zip", temp_.path()), nullptr);
  Walker walker(kZipExports, handle_, temp_.path());
  const Step refused = walker.First();
  EXPECT_EQ(refused.code, RESULT_ENCRYPTED);
  // The buffer must still hold only its '#' fill, showing that a refused entry writes no temporary
  // name.
  EXPECT_EQ(refused.temp.find_first_not_of('#'), std::string::npos) << "temporary-name buffer untouched";
  // The second handle's names must continue from this value, so the counter is expected to be
  // shared across handles.
  const unsigned long before = CounterOf(walker.Next().temp);

  ScratchDir other;
  KESTREL_HANDLE damaged = ZIP_OpenArchive(Fixture("bad-crc.zip").c_str(), other.path().c_str(), kNoLimit);
  ASSERT_NE(damaged, nullptr);
  Walker damaged_walker(kZipExports, damaged, other.path());
  const Step bad = damaged_walker.First();
  EXPECT_EQ(bad.code, RESULT_CRC_ERROR);
  // A CRC failure still consumes a name, though no file is left behind.
  EXPECT_EQ(CounterOf(bad.temp), before + 1);
  EXPECT_FALSE(bad.has_file);
  EXPECT_EQ(CounterOf(damaged_walker.Next().temp), before + 2) << "the failed entry's name is not reused";
  EXPECT_TRUE(ZIP_CloseArchive(damaged));
}

TEST_F(ZipCalls, LongNamesArriveCutTo4095Characters) {
  ASSERT_NE(OpenFixture("long-name.zip", temp_.path()), nullptr);
  const Step step = Walker(kZipExports, handle_, temp_.path()).First();
  EXPECT_EQ(step.code, RESULT_OK);
  // 4095 characters plus the terminator fill the 4096-byte entry-name buffer.
  EXPECT_EQ(step.entry, std::string(4095, 'n'));
  EXPECT_EQ(step.data, "long name\n");
}

TEST_F(ZipCalls, TemporaryDirectoryTooLongOrMissing) {
  const std::string too_long(4091, 'd');  // 4091 + "/" + "zipN.tmp" passes 4095
  ASSERT_NE(OpenFixture("stored.zip", too_long), nullptr);
  Walker walker(kZipExports, handle_, too_long);
  const Step step = walker.First();
  // The open succeeds; the over-long path shows up only per entry, with the name filled in and
  // FAILURE returned.
  EXPECT_EQ(step.code, RESULT_FAILURE);
  EXPECT_EQ(step.entry, "a.txt");
  EXPECT_EQ(walker.Next().code, RESULT_FAILURE) << "the walk goes on behind the refusal";
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_TRUE(Close());

  // A directory that does not exist gives CREATE_ERROR instead of FAILURE.
  const std::string missing = temp_ / "no-such-dir";
  ASSERT_NE(OpenFixture("stored.zip", missing), nullptr);
  EXPECT_EQ(Walker(kZipExports, handle_, missing).First().code, RESULT_CREATE_ERROR);
}

// A name already taken in a shared temporary directory is never written
// through or changed: that entry cannot be created, the next one can.
TEST(ZipTemporaryFiles, TakenNameIsLeftAloneAndTheWalkGoesOn) {
  // Gives the shared taken-name check ZIP's exports, family, name prefix, fixture, expected code
  // and the entry names in walk order.
  ExpectTakenNamesLeftAlone(
      {kZipExports, Family::kZip, "zip", Fixture("stored.zip"), RESULT_CREATE_ERROR, "a.txt", "b.bin"});
}

TEST(ZipClose, ReportsTheLastReaderClose) {
  ScratchDir temp;
  KESTREL_HANDLE handle = ZIP_OpenArchive(Fixture("stored.zip").c_str(), temp.path().c_str(), kNoLimit);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(ZIP_CloseArchive(handle));
  // With no handle, close reports the result of the last real close, here true.
  EXPECT_TRUE(ZIP_CloseArchive(nullptr));

  EXPECT_EQ(ZIP_OpenArchive((temp / "missing.zip").c_str(), temp.path().c_str(), kNoLimit), nullptr);
  // A failed open counts as a failed close, so the next null close reports false.
  EXPECT_FALSE(ZIP_CloseArchive(nullptr)) << "the failed open's close is remembered";

  // A fresh handle still closes true after that remembered failure.
  handle = ZIP_OpenArchive(Fixture("stored.zip").c_str(), temp.path().c_str(), kNoLimit);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(ZIP_CloseArchive(handle));
}

}  // namespace
}  // namespace kestrel::test
