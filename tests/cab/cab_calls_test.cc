// The CABMSCF call sequence: temporary names in counter order, the budget
// and the second first call, refusals, failures, the temporary directory,
// the close.
#include <gtest/gtest.h>

#include <string>

#include "tests/cab/cab_test_support.h"
#include "tests/support/archive_walk.h"
#include "tests/support/handle_test.h"
#include "tests/support/planted_name.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// Reads the counter between the seven-character "cabmscf" prefix and the ".tmp" suffix; std::stoul
// stops at the first non-digit, so "cabmscf12.tmp" gives 12.
unsigned long CounterOf(const std::string& temp_name) {
  EXPECT_EQ(temp_name.rfind("cabmscf", 0), 0u) << temp_name;
  EXPECT_EQ(temp_name.substr(temp_name.size() - 4), ".tmp") << temp_name;
  return std::stoul(temp_name.substr(7));
}

class CabCalls : public HandleTest {
 protected:
  CabCalls() : HandleTest(kCabExports) {}
};

// Three files take three consecutive counter values. Once the archive is exhausted, each further
// call keeps answering end of archive without writing a name, so the temporary name must then hold
// nothing but '#' characters.
TEST_F(CabCalls, NamesFollowTheCounterAndTheEndRepeats) {
  ASSERT_NE(OpenFixture("three.cab", temp_.path()), nullptr);
  Walker walker(kCabExports, handle_, temp_.path());
  const Step one = walker.First();
  const Step two = walker.Next();
  const Step three = walker.Next();
  EXPECT_EQ(one.code, RESULT_OK);
  EXPECT_EQ(two.code, RESULT_OK);
  EXPECT_EQ(three.code, RESULT_OK);
  EXPECT_EQ(one.data, "one\n");
  EXPECT_EQ(three.entry, "three.txt");
  // If the first file got cabmscf5.tmp, the second must be cabmscf6.tmp and the third
  // cabmscf7.tmp.
  EXPECT_EQ(CounterOf(two.temp), CounterOf(one.temp) + 1);
  EXPECT_EQ(CounterOf(three.temp), CounterOf(one.temp) + 2);
  for (int i = 0; i < 3; ++i) {
    const Step end = walker.Next();
    EXPECT_EQ(end.code, RESULT_END_OF_ARCHIVE);
    EXPECT_EQ(end.temp.find_first_not_of('#'), std::string::npos) << "no name used at the end";
  }
}

// The first call rewinds the cursor but not the budget: after two of three
// files, a second pass offers one file.
TEST_F(CabCalls, SecondFirstCallOffersWhatTheBudgetLeaves) {
  ASSERT_NE(OpenFixture("three.cab", temp_.path()), nullptr);
  Walker walker(kCabExports, handle_, temp_.path());
  EXPECT_EQ(walker.First().code, RESULT_OK);
  EXPECT_EQ(walker.Next().code, RESULT_OK);
  const Step again = walker.First();
  EXPECT_EQ(again.code, RESULT_OK);
  EXPECT_EQ(again.entry, "one.txt");
  EXPECT_EQ(again.data, "one\n");
  // Three files in all: the two of the first pass plus the one offered again leave nothing, so
  // both the next call and yet another first call end.
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_EQ(walker.First().code, RESULT_END_OF_ARCHIVE);
}

TEST_F(CabCalls, SizeRefusalUsesANameButCreatesNoFile) {
  // The third argument is the size limit. A 100-byte file still extracts, so a file equal to the
  // limit is accepted.
  ASSERT_NE(OpenFixture("limit.cab", temp_.path(), 100), nullptr);
  Walker walker(kCabExports, handle_, temp_.path());
  const Step exact = walker.First();
  EXPECT_EQ(exact.code, RESULT_OK);
  EXPECT_EQ(exact.data.size(), 100u);
  const Step over = walker.Next();
  EXPECT_EQ(over.code, RESULT_TOO_LARGE);
  EXPECT_EQ(over.entry, "over.bin");
  // The refused file still consumes a counter value, so small.bin lands two values past exact's.
  EXPECT_EQ(CounterOf(over.temp), CounterOf(exact.temp) + 1);
  EXPECT_FALSE(over.has_file);
  const Step small = walker.Next();
  EXPECT_EQ(small.code, RESULT_OK);
  EXPECT_EQ(small.entry, "small.bin");
  EXPECT_EQ(CounterOf(small.temp), CounterOf(exact.temp) + 2);
}

// What the library wrote before a failure stays for the host, and the next
// call moves on to the following file.
TEST_F(CabCalls, FailedExtractionLeavesItsPartialFileAndMovesOn) {
  ASSERT_NE(OpenFixture("truncated-data.cab", temp_.path()), nullptr);
  Walker walker(kCabExports, handle_, temp_.path());
  EXPECT_EQ(walker.First().code, RESULT_OK);
  const Step failed = walker.Next();
  EXPECT_EQ(failed.code, RESULT_FAILURE);
  EXPECT_EQ(failed.entry, "body.bin");
  // The partial output is kept: some bytes, but fewer than 60000, were written before the failure.
  EXPECT_TRUE(failed.has_file);
  EXPECT_GT(failed.data.size(), 0u);
  EXPECT_LT(failed.data.size(), 60000u);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
}

TEST_F(CabCalls, TemporaryDirectoryTooLongOrMissing) {
  const std::string too_long(4140, 'd');  // 4140 + "/" + "cabmscfN.tmp" passes 4146
  ASSERT_NE(OpenFixture("three.cab", too_long), nullptr);
  Walker walker(kCabExports, handle_, too_long);
  // Every file fails to extract yet still reports its entry name: three failures for three files,
  // then end of archive, and the handle still closes.
  const Step step = walker.First();
  EXPECT_EQ(step.code, RESULT_FAILURE);
  EXPECT_EQ(step.entry, "one.txt");
  EXPECT_EQ(walker.Next().code, RESULT_FAILURE);
  EXPECT_EQ(walker.Next().code, RESULT_FAILURE);
  EXPECT_EQ(walker.Next().code, RESULT_END_OF_ARCHIVE);
  EXPECT_TRUE(Close());

  // A directory that does not exist gives RESULT_OPEN_ERROR instead, which sets it apart from a
  // path too long to build.
  const std::string missing = temp_ / "no-such-dir";
  ASSERT_NE(OpenFixture("three.cab", missing), nullptr);
  Walker missing_walker(kCabExports, handle_, missing);
  EXPECT_EQ(missing_walker.First().code, RESULT_OPEN_ERROR);
  EXPECT_EQ(missing_walker.Next().code, RESULT_OPEN_ERROR);
}

TEST_F(CabCalls, TemporaryDirectoryEndingInASeparatorGetsSlashAppended) {
  const std::string with_slash = temp_.path() + "/";
  ASSERT_NE(OpenFixture("three.cab", with_slash), nullptr);
  // The handle was given the directory with a trailing slash and the walker the bare one; the
  // extraction still succeeds and its data is found there.
  const Step step = Walker(kCabExports, handle_, temp_.path()).First();
  EXPECT_EQ(step.code, RESULT_OK);
  EXPECT_EQ(step.data, "one\n");
}

// A name already taken in a shared temporary directory is never written
// through or changed: the library cannot open that output, and the next
// file goes to the next name.
TEST(CabTemporaryFiles, TakenNameIsLeftAloneAndTheWalkGoesOn) {
  // RESULT_OPEN_ERROR is the code expected for the output whose name is already taken.
  ExpectTakenNamesLeftAlone(
      {kCabExports, Family::kCabmscf, "cabmscf", Fixture("three.cab"), RESULT_OPEN_ERROR, "one.txt", "two.txt"});
}

// Two handles sharing one temporary directory each advance their own cursor, and calls on one do
// not disturb the other's position.
TEST(CabHandles, InterleaveIndependentlyAndNullIsHandled) {
  ScratchDir temp;
  const std::string three = Fixture("three.cab");
  const std::string set = Fixture("set-a1.cab");
  KESTREL_HANDLE a = CABMSCF_OpenArchive(three.c_str(), temp.path().c_str(), kNoLimit);
  KESTREL_HANDLE b = CABMSCF_OpenArchive(set.c_str(), temp.path().c_str(), kNoLimit);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Walker wa(kCabExports, a, temp.path());
  Walker wb(kCabExports, b, temp.path());
  EXPECT_EQ(wa.First().entry, "one.txt");
  EXPECT_EQ(wb.First().entry, "a.txt");
  EXPECT_EQ(wa.Next().entry, "two.txt");
  const Step big = wb.Next();
  EXPECT_EQ(big.code, RESULT_OK);
  // 70000 bytes: set-a1's second file, whose data continues into the following cabinet, read while
  // the other handle is mid-walk.
  EXPECT_EQ(big.data.size(), 70000u);
  EXPECT_EQ(wa.Next().entry, "three.txt");
  EXPECT_TRUE(CABMSCF_CloseArchive(a));
  EXPECT_TRUE(CABMSCF_CloseArchive(b));

  // With a null handle, close reports success and first and next report failure, and neither
  // writes into the buffers it was passed.
  EXPECT_TRUE(CABMSCF_CloseArchive(nullptr));
  char entry[4096] = "untouched";
  char name[22] = "untouched";
  EXPECT_EQ(CABMSCF_GetFirstFile(nullptr, entry, name), RESULT_FAILURE);
  EXPECT_EQ(CABMSCF_GetNextFile(nullptr, entry, name), RESULT_FAILURE);
  EXPECT_STREQ(entry, "untouched");
  EXPECT_STREQ(name, "untouched");
}

}  // namespace
}  // namespace kestrel::test
