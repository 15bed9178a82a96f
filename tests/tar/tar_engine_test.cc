// The engine's pieces: detection, member names, header numbers, the
// compress decoder and the reader's entries as the walks do not show them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "tar/archive_reader.h"
#include "tar/bzip2_stream.h"
#include "tar/compress_stream.h"
#include "tar/detect_kind.h"
#include "tar/kind.h"
#include "tar/numeric_field.h"
#include "tar/rpm_payload.h"
#include "tar/tar_exception.h"
#include "tar/tar_header.h"
#include "tests/support/test_support.h"

namespace kestrel::tar {
namespace {

using test::Fixture;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

TEST(DetectKind, NamesContainerAndCompression) {
  const struct {
    const char* fixture;
    int kind;
  } cases[] = {
      {"gnu.tar", KIND_TAR},          {"gnu.tar.gz", KIND_TAR_GZIP},     {"gnu.tar.Z", KIND_TAR_COMPRESS},
      {"notes.txt.gz", KIND_GZIP},    {"notes.txt.Z", KIND_COMPRESS},    {"gnu.tar.bz2", KIND_TAR_BZIP2},
      {"notes.txt.bz2", KIND_BZIP2},  {"newc.cpio", KIND_CPIO},          {"crc.cpio.gz", KIND_CPIO_GZIP},
      {"newc.cpio.Z", KIND_CPIO_COMPRESS}, {"newc.cpio.bz2", KIND_CPIO_BZIP2}, {"gnu.a", KIND_AR},
      {"gnu.a.gz", KIND_AR_GZIP},     {"gnu.a.Z", KIND_AR_COMPRESS},     {"gnu.a.bz2", KIND_AR_BZIP2},
      {"plain-text.txt", KIND_RAW},   {"sample-gzip.rpm", KIND_CPIO_GZIP}, {"sample-xz.rpm", -1},
      {"truncated-header.tar", KIND_TAR},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectKind(Fixture(c.fixture).c_str()), c.kind) << c.fixture;
  EXPECT_EQ(DetectKind("/nonexistent/archive.tar"), -1);
}

TEST(DetectKind, ShortTarAndBzip2Signatures) {
  ScratchDir dir;
  const std::string tar = ReadFile(Fixture("gnu.tar"));
  WriteFile(dir / "short.tar", tar.substr(0, 511));
  EXPECT_EQ(DetectKind((dir / "short.tar").c_str()), KIND_RAW) << "under 512 bytes is never tar";

  WriteFile(dir / "any-digit", std::string("BZhX1AY&SY") + std::string(90, '\0'));
  EXPECT_EQ(SniffCompression((dir / "any-digit").c_str()), KIND_BZIP2);
  WriteFile(dir / "not-bzip2", std::string("BZh9abcdef") + std::string(90, '\0'));
  EXPECT_EQ(SniffCompression((dir / "not-bzip2").c_str()), KIND_RAW);
  EXPECT_EQ(DetectKind((dir / "not-bzip2").c_str()), KIND_RAW);
  EXPECT_EQ(SniffCompression((dir / "missing").c_str()), -1);
}

TEST(MemberName, BaseNameLessTheSuffix) {
  const struct {
    const char* path;
    const char* suffix;
    const char* name;
  } cases[] = {
      {"dir/report.txt.gz", ".gz", "report.txt"}, {"A.GZ", ".gz", "A"},      {".gz", ".gz", ".gz"},
      {"x.Z", ".z", "x"},                         {"c:\\in\\c.bz2", ".bz2", "c"}, {"a/b\\c.gz", ".gz", "c"},
      {"noext", ".gz", "noext"},                  {"dir/", ".gz", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BaseNameWithoutSuffix(c.path, c.suffix), c.name) << c.path;
}

TEST(NumericFields, ReadAsTheCLibraryReadsThem) {
  const auto octal = [](const std::string& text) { return ParseLong(text.data(), text.size(), 8); };
  EXPECT_EQ(octal("0000644"), 0644);
  EXPECT_EQ(octal("  0012"), 012);
  EXPECT_EQ(octal("-17"), -017);
  EXPECT_EQ(octal("9"), 0);
  EXPECT_EQ(octal("77777777777777"), INT32_MAX) << "clamped to 32 bits";
  EXPECT_EQ(octal("-77777777777777"), INT32_MIN);
  EXPECT_EQ(ParseLong("1234", 2, 10), 12) << "never beyond the bytes given";

  unsigned char header[kTarBlockSize] = {};
  const auto size_of = [&header](const char* field) {
    std::memcpy(header + 124, field, 12);
    return ScanTarSize(header);
  };
  EXPECT_EQ(size_of("00000001750\0"), 1000);
  EXPECT_EQ(size_of(" 0000001750\0"), 1000);
  EXPECT_EQ(size_of("0000000009 \0"), 9) << "'9' counts as a digit worth 9";
  EXPECT_EQ(size_of("77777777777\0"), 8589934591LL);

  uint32_t values[3] = {};
  EXPECT_EQ(ScanHexFields("0000000AFFFFFFFF00000010", 24, values, 3), 3);
  EXPECT_EQ(values[0], 10u);
  EXPECT_EQ(values[1], 0xFFFFFFFFu);
  EXPECT_EQ(values[2], 16u);
  EXPECT_EQ(ScanHexFields("0000000Azzzzzzzz", 16, values, 3), 1);
}

std::unique_ptr<CCompressStream> OpenCompress(const std::string& path) {
  auto stream = std::make_unique<CCompressStream>();
  if (!stream->Open(path.c_str(), "rb")) return nullptr;
  return stream;
}

TEST(CompressStream, HeaderAndTableSize) {
  ScratchDir dir;
  auto empty = OpenCompress(Fixture("header-only.Z"));
  ASSERT_NE(empty, nullptr);
  char byte;
  EXPECT_EQ(empty->Read(&byte, 1), 0);

  WriteFile(dir / "b16.Z", std::string("\x1f\x9d\x90", 3));
  EXPECT_NE(OpenCompress(dir / "b16.Z"), nullptr);
  EXPECT_EQ(OpenCompress(Fixture("seventeen-bits.Z")), nullptr);
  WriteFile(dir / "gzip-magic.Z", std::string("\x1f\x8b\x08", 3));
  EXPECT_EQ(OpenCompress(dir / "gzip-magic.Z"), nullptr);
  EXPECT_EQ(OpenCompress(dir / "missing.Z"), nullptr);
  EXPECT_FALSE(CCompressStream().Open(Fixture("notes.txt.Z").c_str(), "wb"));
}

// The input's "abab..." start makes the encoder send a code for the entry
// it is defining (make_fixtures.py ran the compress tool).
TEST(CompressStream, DecodesWhatCompressMadeInAnyReadSizes) {
  const std::string text = ReadFile(Fixture("compress-input.bin"));
  for (int chunk : {1, 7, 4096, 100000}) {
    auto stream = OpenCompress(Fixture("compress-input.bin.Z"));
    ASSERT_NE(stream, nullptr);
    std::string decoded;
    std::string buffer(static_cast<size_t>(chunk), '\0');
    for (int got; (got = stream->Read(buffer.data(), chunk)) > 0;) decoded.append(buffer.data(), got);
    EXPECT_TRUE(decoded == text) << "chunk " << chunk << ": " << decoded.size() << " bytes";
    EXPECT_LE(stream->ring_capacity(), 1 << 20) << "the ring holds one pass, not the file";
  }
}

TEST(CompressStream, BadCodeIsAnErrorNotTheEnd) {
  auto stream = OpenCompress(Fixture("bad-code.Z"));
  ASSERT_NE(stream, nullptr);
  char buffer[64];
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), -1);
}

TEST(PackedStream, BaseSeekMovesOnlyForward) {
  CBzip2Stream stream;
  ASSERT_TRUE(stream.Open(Fixture("notes.txt.bz2").c_str(), "rb"));
  EXPECT_EQ(stream.Seek(10, SEEK_SET), -1);
  EXPECT_EQ(stream.Seek(10, SEEK_END), -1);
  const std::string text = ReadFile(Fixture("plain-text.txt"));
  char head[20];
  ASSERT_EQ(stream.Read(head, 10), 10);
  EXPECT_EQ(std::string(head, 10), text.substr(0, 10)) << "a refused seek reads nothing";
  EXPECT_EQ(stream.Seek(2500, SEEK_CUR), 0);
  ASSERT_EQ(stream.Read(head, 20), 20);
  EXPECT_EQ(std::string(head, 20), text.substr(2510, 20));
  EXPECT_EQ(stream.Seek(1 << 20, SEEK_CUR), -1) << "beyond the end";
}

TEST(RpmPayload, StreamStartsAtTheCpioPayload) {
  EXPECT_GT(RpmPayloadOffset(Fixture("sample-gzip.rpm").c_str()), 96);
  EXPECT_EQ(RpmPayloadOffset(Fixture("gnu.tar").c_str()), -1);
  EXPECT_EQ(RpmPayloadOffset("/nonexistent.rpm"), 0);
  auto stream = OpenPackedStream(Fixture("sample-gzip.rpm").c_str(), "rb", KIND_AUTO);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Kind(), KIND_GZIP);
  char magic[6];
  ASSERT_EQ(stream->Read(magic, 6), 6);
  EXPECT_EQ(std::string(magic, 6), "070701");
}

TEST(GzipStream, MemberNameTimeAndSize) {
  const struct {
    const char* fixture;
    const char* name;
    int64_t size;
  } cases[] = {
      {"notes.txt.gz", "notes.txt", 30499}, {"renamed.gz", "data.bin", 30499}, {"header-crc.gz", "header-crc", -1},
  };
  for (const auto& c : cases) {
    auto stream = OpenPackedStream(Fixture(c.fixture).c_str(), "rb", KIND_GZIP);
    ASSERT_NE(stream, nullptr) << c.fixture;
    EXPECT_EQ(stream->MemberName(), c.name) << c.fixture;
    EXPECT_EQ(stream->MemberSize(), c.size) << c.fixture;
  }
  EXPECT_EQ(OpenPackedStream(Fixture("gnu.tar").c_str(), "rb", KIND_GZIP), nullptr) << "no gzip magic";
  EXPECT_EQ(OpenPackedStream(Fixture("gnu.tar").c_str(), "rb", 8), nullptr) << "no such kind";
}

TEST(ArchiveReader, EntriesAsTheHeadersGiveThem) {
  CArchiveReader reader;
  EXPECT_TRUE(reader.SkipCurrent()) << "nothing to skip on a fresh reader";
  ASSERT_TRUE(reader.Open(Fixture("cpio-dir-slash.cpio").c_str(), "rb", KIND_AUTO));
  CEntryStatus entry;
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(entry.name, "sub//") << "a cpio directory always gets a '/'";
  EXPECT_EQ(entry.block, 4);

  ASSERT_TRUE(reader.Open(Fixture("gnu.a").c_str(), "rb", KIND_AUTO));
  std::vector<std::string> names;
  while (reader.NextEntry(entry)) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.block, 2);
    EXPECT_TRUE(reader.SkipCurrent());
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(reader.entry_count(), 5) << "the long-name table is not counted";

  ASSERT_TRUE(reader.Open(Fixture("size-fields.tar").c_str(), "rb", KIND_AUTO));
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(reader.NextEntry(entry));
    reader.SkipCurrent();
  }
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(entry.name, "modedir/") << "directory type bits in the mode";

  ASSERT_TRUE(reader.Open(Fixture("no-end-blocks.tar").c_str(), "rb", KIND_AUTO));
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(reader.Extract(nullptr), ExtractOutcome::kFailed) << "an entry's name is never a path";
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(entry.name, "two.txt") << "the refused entry was skipped";

  ASSERT_TRUE(reader.Open(Fixture("notes.txt.gz").c_str(), "rb", KIND_AUTO));
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(entry.block, 1);
  EXPECT_FALSE(reader.NextEntry(entry)) << "a lone member is the only entry";
}

TEST(ArchiveReader, BadHeadersThrowTheirCodes) {
  CArchiveReader reader;
  ASSERT_TRUE(reader.Open(Fixture("bad-checksum-third.tar").c_str(), "rb", KIND_AUTO));
  CEntryStatus entry;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(reader.NextEntry(entry));
    reader.SkipCurrent();
  }
  try {
    reader.NextEntry(entry);
    ADD_FAILURE() << "no exception";
  } catch (const CTar32Exception& error) {
    EXPECT_EQ(error.code(), TARERR_HEADER_CHECK);
    EXPECT_EQ(error.message(), "tar header checksum error.");
  }
  ASSERT_TRUE(reader.Open(Fixture("truncated-header.tar").c_str(), "rb", KIND_AUTO));
  ASSERT_TRUE(reader.NextEntry(entry));
  reader.SkipCurrent();
  try {
    reader.NextEntry(entry);
    ADD_FAILURE() << "no exception";
  } catch (const CTar32Exception& error) {
    EXPECT_EQ(error.code(), TARERR_HEADER_READ);
    EXPECT_EQ(error.message(), "can't read tar header");
  }
}

}  // namespace
}  // namespace kestrel::tar
