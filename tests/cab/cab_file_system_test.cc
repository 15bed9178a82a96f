// The decompressor's file layer: it reads and reports as the library's
// default layer does, whether it reads a small file whole or a large one
// through a stream; only its outputs are created new (the walk and call
// tests show that side).
#include <gtest/gtest.h>
#include <mspack.h>

#include <string>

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

// One step on a file opened for reading, and what it must answer: a read
// of count bytes gives the bytes at the position it started from.
struct Step {
  enum { kRead, kSeek } kind;
  int mode_or_count;  // the seek's mode, or the read's count
  int64_t offset;     // the seek's offset
  int answer;         // bytes read, or the seek's result
  int64_t then_at;    // what tell answers after the step
};

// The same steps on a file of size bytes, as seen from start (a cabinet
// behind a stub of start bytes).
void RunSteps(size_t size, int64_t start) {
  ScratchDir dir;
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const std::string path = dir / "file.bin";
  WriteFile(path, bytes);
  cab::CabFileSystem files;
  ASSERT_TRUE(cab::MakeCabFileSystem(&files));
  if (start != 0) {
    files.embedded_path = path.c_str();
    files.embedded_offset = start;
  }
  const auto length = static_cast<int64_t>(size) - start;
  const Step steps[] = {
      {Step::kRead, 100, 0, 100, 100},
      {Step::kSeek, MSPACK_SYS_SEEK_CUR, -40, 0, 60},
      {Step::kRead, 10, 0, 10, 70},
      {Step::kSeek, MSPACK_SYS_SEEK_START, 5000, 0, 5000},
      {Step::kRead, 3, 0, 3, 5003},
      {Step::kSeek, MSPACK_SYS_SEEK_CUR, -5004, -1, 5003},  // before the start
      {Step::kSeek, MSPACK_SYS_SEEK_END, -8, 0, length - 8},
      {Step::kRead, 20, 0, 8, length},
      {Step::kRead, 20, 0, 0, length},
      {Step::kSeek, MSPACK_SYS_SEEK_END, 100, 0, length + 100},  // past the end, as a stream goes
      {Step::kRead, 20, 0, 0, length + 100},
      {Step::kSeek, MSPACK_SYS_SEEK_START, 0, 0, 0},
      {Step::kRead, 64, 0, 64, 64},
  };
  mspack_file* file = files.open(&files, path.c_str(), MSPACK_SYS_OPEN_READ);
  ASSERT_NE(file, nullptr);
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const Step& step = steps[i];
    const off_t from = files.tell(file);
    char buffer[128] = {};
    if (step.kind == Step::kRead) {
      ASSERT_EQ(files.read(file, buffer, step.mode_or_count), step.answer) << "step " << i;
      if (step.answer > 0) {
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(step.answer)),
                  bytes.substr(static_cast<size_t>(start + from), static_cast<size_t>(step.answer)))
            << "step " << i;
      }
    } else {
      EXPECT_EQ(files.seek(file, static_cast<off_t>(step.offset), step.mode_or_count), step.answer) << "step " << i;
    }
    EXPECT_EQ(files.tell(file), step.then_at) << "step " << i;
  }
  files.close(file);
}

TEST(CabFileSystem, SmallFilesReadWholeAnswerAsStreamsDo) {
  for (const size_t size : {size_t{6000}, size_t{300 * 1024}}) {
    for (const int64_t start : {int64_t{0}, int64_t{700}}) {
      SCOPED_TRACE("size " + std::to_string(size) + " start " + std::to_string(start));
      RunSteps(size, start);
    }
  }
}

// A small file is read once: while the layer keeps it, opening it again
// reads no more from the disk, so a change made since is not seen within
// the walk, and every opening sees the same bytes.
TEST(CabFileSystem, ASmallFileIsReadOnceAndSharedByItsOpenings) {
  ScratchDir dir;
  const std::string path = dir / "small.bin";
  WriteFile(path, "first contents");
  cab::CabFileSystem files;
  ASSERT_TRUE(cab::MakeCabFileSystem(&files));
  mspack_file* first = files.open(&files, path.c_str(), MSPACK_SYS_OPEN_READ);
  ASSERT_NE(first, nullptr);
  WriteFile(path, "other");
  mspack_file* second = files.open(&files, path.c_str(), MSPACK_SYS_OPEN_READ);
  ASSERT_NE(second, nullptr);
  files.close(first);
  char buffer[32] = {};
  EXPECT_EQ(files.read(second, buffer, sizeof buffer), 14);
  EXPECT_EQ(std::string(buffer), "first contents");
  files.close(second);
  EXPECT_EQ(files.open(&files, (dir / "missing.bin").c_str(), MSPACK_SYS_OPEN_READ), nullptr);
}

}  // namespace
}  // namespace kestrel::test
