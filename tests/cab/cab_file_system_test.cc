// The decompressor's file layer: it reads and reports as the library's
// default layer does; only its outputs are created new (the walk and call
// tests show that side).
#include <gtest/gtest.h>
#include <mspack.h>

#include "cab/cab_file_system.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// Opens the cabinet with a decompressor over system (null: the default
// layer) and returns what went to the standard error stream.
std::string MessagesOfOpening(mspack_system* system, const std::string& cabinet) {
  mscab_decompressor* decompressor = mspack_create_cab_decompressor(system);
  EXPECT_NE(decompressor, nullptr);
  if (decompressor == nullptr) return "";
  testing::internal::CaptureStderr();
  mscabd_cabinet* opened = decompressor->open(decompressor, cabinet.c_str());
  const std::string messages = testing::internal::GetCapturedStderr();
  if (opened != nullptr) decompressor->close(decompressor, opened);
  mspack_destroy_cab_decompressor(decompressor);
  return messages;
}

TEST(CabFileSystem, MessagesReadAsTheDefaultLayersDo) {
  cab::CabFileSystem ours;
  ASSERT_TRUE(cab::MakeCabFileSystem(&ours));
  const std::string cabinet = Fixture("no-files.cab");
  const std::string expected = MessagesOfOpening(nullptr, cabinet);
  EXPECT_NE(expected.find(cabinet + ": "), std::string::npos) << expected;
  EXPECT_EQ(MessagesOfOpening(&ours, cabinet), expected);
}

}  // namespace
}  // namespace kestrel::test
