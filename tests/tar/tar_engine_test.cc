// The engine's pieces: detection, member names, header numbers, the
// compress decoder and the reader's entries as the walks do not show them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "tar/archive_reader.h"
#include "tar/bzip2_stream.h"
#include "tar/compress_stream.h"
#include "tar/detect_kind.h"
#include "tar/kind.h"
#include "tar/numeric_field.h"
#include "tar/plain_stream.h"
#include "tar/pax_records.h"
#include "tar/rpm_payload.h"
#include "tar/sparse_map.h"
#include "tar/tar_exception.h"
#include "tar/tar_header.h"
#include "tests/support/test_support.h"

namespace kestrel::tar {
namespace {

using test::Fixture;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// Each fixture maps to its container kind combined with its compression, and -1 marks a file that
// is not recognised.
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
      {"plain-text.txt", KIND_RAW},   {"sample-gzip.rpm", KIND_CPIO_GZIP}, {"unknown-payload.rpm", -1},
      {"truncated-header.tar", KIND_TAR},   {"odc.cpio", KIND_CPIO},          {"bin.cpio.bz2", KIND_CPIO_BZIP2},
      {"bin-big-endian.cpio", KIND_CPIO}, {"bsd.a", KIND_AR},               {"sparse-gnu.tar.Z", KIND_TAR_COMPRESS},
      {"gnu.tar.xz", KIND_TAR_XZ},    {"gnu.tar.lzma", KIND_TAR_LZMA},   {"gnu.tar.zst", KIND_TAR_ZSTD},
      {"notes.txt.xz", KIND_XZ},      {"notes.txt.lzma", KIND_LZMA},     {"notes.txt.zst", KIND_ZSTD},
      {"newc.cpio.xz", KIND_CPIO_XZ}, {"newc.cpio.lzma", KIND_CPIO_LZMA}, {"newc.cpio.zst", KIND_CPIO_ZSTD},
      {"gnu.a.xz", KIND_AR_XZ},       {"gnu.a.lzma", KIND_AR_LZMA},      {"gnu.a.zst", KIND_AR_ZSTD},
      // An RPM package's payload kind comes from the payload's own bytes.
      {"sample-xz.rpm", KIND_CPIO_XZ}, {"sample-zstd.rpm", KIND_CPIO_ZSTD}, {"sample-bzip2.rpm", KIND_CPIO_BZIP2},
      {"sample-lzma.rpm", KIND_CPIO_LZMA},
      // A stream whose first read fails is taken for a lone member.
      {"window-28.tar.zst", KIND_ZSTD},
  };
  // DetectKind takes a path and returns -1 both for an unknown RPM payload and for a path that
  // cannot be opened.
  for (const auto& c : cases) EXPECT_EQ(DetectKind(Fixture(c.fixture).c_str()), c.kind) << c.fixture;
  EXPECT_EQ(DetectKind("/nonexistent/archive.tar"), -1);
}

TEST(DetectKind, ShortTarAndBzip2Signatures) {
  ScratchDir dir;
  const std::string tar = ReadFile(Fixture("gnu.tar"));
  // A tar header needs a whole 512-byte block, so 511 bytes of a real tar archive fall back to
  // KIND_RAW.
  WriteFile(dir / "short.tar", tar.substr(0, 511));
  EXPECT_EQ(DetectKind((dir / "short.tar").c_str()), KIND_RAW) << "under 512 bytes is never tar";

  // The byte after "BZh" may be any character, but the six bytes after it must match: "BZhX1AY&SY"
  // counts as bzip2, and "BZh9abcdef" does not.
  WriteFile(dir / "any-digit", std::string("BZhX1AY&SY") + std::string(90, '\0'));
  EXPECT_EQ(SniffCompression((dir / "any-digit").c_str()), KIND_BZIP2);
  WriteFile(dir / "not-bzip2", std::string("BZh9abcdef") + std::string(90, '\0'));
  EXPECT_EQ(SniffCompression((dir / "not-bzip2").c_str()), KIND_RAW);
  EXPECT_EQ(DetectKind((dir / "not-bzip2").c_str()), KIND_RAW);
  // SniffCompression returns -1 for a file it cannot open, which differs from the KIND_RAW it
  // gives readable data it does not know.
  EXPECT_EQ(SniffCompression((dir / "missing").c_str()), -1);
}

// The sniffed head is handed back to the plain stream, which reads on: the
// bytes after every mix of reads and moves are the file's own.
TEST(PlainStream, HandedBackHeadReadsAndMovesAsTheFile) {
  ScratchDir dir;
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 251));
  WriteFile(dir / "plain", bytes);
  // Each move starts at offset 10, after 100 bytes were read, handed back and 10 read again.
  // expected_at is where the next 200 bytes must begin: -3 from 10 gives 7.
  struct Move {
    int64_t offset;
    int whence;
    size_t expected_at;
  };
  // The moves stay inside the handed-back bytes (15), cross their end (105), go far past it
  // (30010), step back (7), move to an absolute offset (40) and do not move at all (10).
  const Move moves[] = {{5, SEEK_CUR, 15}, {95, SEEK_CUR, 105}, {30000, SEEK_CUR, 30010}, {-3, SEEK_CUR, 7},
                        {40, SEEK_SET, 40}, {0, SEEK_CUR, 10}};
  for (const Move& move : moves) {
    // A fresh stream serves each move, so no case inherits another's position.
    CPlainStream plain;
    ASSERT_TRUE(plain.Open((dir / "plain").c_str(), "rb"));
    char head[100];
    ASSERT_EQ(plain.Read(head, 100), 100);
    plain.Unread(head, 100);
    char first[10];
    ASSERT_EQ(plain.Read(first, 10), 10);
    ASSERT_EQ(plain.Seek(move.offset, move.whence), 0) << move.offset;
    char after[200];
    ASSERT_EQ(plain.Read(after, 200), 200) << move.offset;
    EXPECT_EQ(std::string(after, 200), bytes.substr(move.expected_at, 200)) << move.offset << " " << move.whence;
  }
  CPlainStream plain;
  ASSERT_TRUE(plain.Open((dir / "plain").c_str(), "rb"));
  // A move past the end succeeds, as a file seek does, and only the read after it returns 0 bytes.
  EXPECT_EQ(plain.Seek(static_cast<int64_t>(bytes.size()) + 10, SEEK_CUR), 0) << "past the end, as a seek";
  char none[4];
  EXPECT_EQ(plain.Read(none, 4), 0);
}

TEST(DetectKind, OldCpioNeedsMoreThanItsMagic) {
  ScratchDir dir;
  const std::string binary = ReadFile(Fixture("bin.cpio"));
  const std::string odc = ReadFile(Fixture("odc.cpio"));
  // For the binary format, the magic alone, an 'x' at offset 27 or only 25 bytes each give
  // KIND_RAW. For odc, an 'x' in a numeric field or 75 bytes give KIND_RAW, while 76 bytes of
  // header alone are enough.
  const struct {
    const char* name;
    std::string head;
    int kind;
  } cases[] = {
      {"binary-magic-only", std::string("\xC7\x71") + std::string(100, 'x'), KIND_RAW},
      {"binary-name-unended", binary.substr(0, 27) + "x" + binary.substr(28, 100), KIND_RAW},
      {"binary-short", binary.substr(0, 25), KIND_RAW},
      {"odc-letter-in-field", odc.substr(0, 20) + "x" + odc.substr(21, 100), KIND_RAW},
      {"odc-short", odc.substr(0, 75), KIND_RAW},
      {"odc-header-only", odc.substr(0, 76), KIND_CPIO},
  };
  for (const auto& c : cases) {
    WriteFile(dir / c.name, c.head);
    EXPECT_EQ(DetectKind((dir / c.name).c_str()), c.kind) << c.name;
  }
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
  // BaseNameWithoutSuffix keeps the text after the last '/' or '\\' and drops the suffix matched
  // without regard to case ("A.GZ" gives "A"). A name that is only the suffix keeps it, and a
  // trailing separator gives an empty name.
  for (const auto& c : cases) EXPECT_EQ(BaseNameWithoutSuffix(c.path, c.suffix), c.name) << c.path;
}

TEST(NumericFields, ReadAsTheCLibraryReadsThem) {
  // ParseLong reads like strtol with an explicit length. It skips leading spaces, takes a sign and
  // stops at the first character that is not a digit of the base, so "9" in octal gives 0. The
  // result is clamped to the 32-bit range.
  const auto octal = [](const std::string& text) { return ParseLong(text.data(), text.size(), 8); };
  EXPECT_EQ(octal("0000644"), 0644);
  EXPECT_EQ(octal("  0012"), 012);
  EXPECT_EQ(octal("-17"), -017);
  EXPECT_EQ(octal("9"), 0);
  EXPECT_EQ(octal("77777777777777"), INT32_MAX) << "clamped to 32 bits";
  EXPECT_EQ(octal("-77777777777777"), INT32_MIN);
  EXPECT_EQ(ParseLong("1234", 2, 10), 12) << "never beyond the bytes given";

  // ScanTarSize reads the 12-byte size field at offset 124 of a header block.
  unsigned char header[kTarBlockSize] = {};
  const auto size_of = [&header](const char* field) {
    std::memcpy(header + 124, field, 12);
    return ScanTarSize(header);
  };
  EXPECT_EQ(size_of("00000001750\0"), 1000);
  EXPECT_EQ(size_of(" 0000001750\0"), 1000);
  // Unlike ParseLong, the size scan takes '9' in an octal field as a digit worth 9, so
  // "0000000009" gives 9.
  EXPECT_EQ(size_of("0000000009 \0"), 9) << "'9' counts as a digit worth 9";
  // Eleven octal sevens are 8^11 - 1, which is 8589934591. That is past 32 bits, so sizes are not
  // clamped the way ParseLong clamps.
  EXPECT_EQ(size_of("77777777777\0"), 8589934591LL);

  // Base 256: GNU tar's form for numbers beyond the octal digits.
  const auto base256 = [](std::string bytes) {
    int64_t value = 0;
    const bool read = ParseTarNumber(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &value);
    return read ? value : int64_t{-12345};
  };
  // A leading 0x80 marks base 256, and the remaining bytes are big-endian. 0x02 0x40 0x00 0x00
  // 0x00 is 0x240000000, which is 9 * 2^30; "\x2d\xc6\xc0" is 3000000; twelve 0xff bytes are -1 in
  // two's complement.
  EXPECT_EQ(base256(std::string("\x80\0\0\0\0\0\0\x02\x40\0\0\0", 12)), int64_t{9} << 30);
  EXPECT_EQ(base256(std::string("\x80\0\0\0\0\x2d\xc6\xc0", 8)), 3000000);
  EXPECT_EQ(base256(std::string(12, '\xff')), -1);
  // A set bit right after the marker would need more than 64 bits, so the read fails.
  EXPECT_EQ(base256(std::string("\x80\x80\0\0\0\0\0\0\0\0\0\0", 12)), -12345) << "beyond 64 bits";
  // Without the marker, a field is read as octal text. Spaces may lead, and a space or NUL ends
  // the digits, but a letter among them fails the read.
  EXPECT_EQ(base256(std::string("00000020000\0", 12)), 020000);
  EXPECT_EQ(base256(std::string(" 17 \0junk\0\0\0\0\0\0", 12)), 017);
  EXPECT_EQ(base256(std::string("0000002x000\0", 12)), -12345);
  // ScanTarSize takes the base-256 form too: 0x03e8 is 1000, and all 0xff bytes give -1.
  std::memcpy(header + 124, "\x80\0\0\0\0\0\0\0\0\0\x03\xe8", 12);
  EXPECT_EQ(ScanTarSize(header), 1000);
  std::memcpy(header + 124, "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12);
  EXPECT_EQ(ScanTarSize(header), -1);

  int64_t decimal = 0;
  // The 18-digit number is accepted, but the 19-digit one is refused although it is below
  // INT64_MAX, so the digits are limited by count. A minus sign and empty input fail as well.
  EXPECT_TRUE(ParseDecimal("123456789012345678", 18, &decimal));
  EXPECT_EQ(decimal, 123456789012345678);
  EXPECT_FALSE(ParseDecimal("1234567890123456789", 19, &decimal)) << "might not fit";
  EXPECT_FALSE(ParseDecimal("-5", 2, &decimal));
  EXPECT_FALSE(ParseDecimal("", 0, &decimal));

  // ScanHexFields reads fixed 8-digit hex fields and returns how many it read before the first bad
  // one. 24 digits give 3 values, and "zzzzzzzz" stops it after 1.
  uint32_t values[3] = {};
  EXPECT_EQ(ScanHexFields("0000000AFFFFFFFF00000010", 24, values, 3), 3);
  EXPECT_EQ(values[0], 10u);
  EXPECT_EQ(values[1], 0xFFFFFFFFu);
  EXPECT_EQ(values[2], 16u);
  EXPECT_EQ(ScanHexFields("0000000Azzzzzzzz", 16, values, 3), 1);
}

// A record is "<length> <keyword>=<value>\n", where the length counts the whole record including
// its own digits, so "9 size=5\n" is 9 bytes. A malformed record ends the header, and the records
// before it stay.
TEST(PaxRecords, MalformedRecordsEndTheHeader) {
  const struct {
    std::string data;
    std::vector<std::string> records;  // "keyword=value"
  } cases[] = {
      {"9 size=5\n12 path=a b\n", {"size=5", "path=a b"}},
      {"12 path=a=b\n", {"path=a=b"}},  // the first '=' divides
      {std::string("16 path=a\0b\nc=d\n", 16), {std::string("path=a\0b\nc=d", 12)}},  // any byte in a value
      {"9 size=5\n99 path=long\n9 size=6\n", {"size=5"}},  // runs past the data
      {"9 size=5\n12 pathlong\n9 size=6\n", {"size=5"}},  // no '='
      {"6 =5\n\n", {}},                                        // no keyword
      {"9 size=5x", {}},                                         // no line feed
      {"3 \n", {}},                                              // too short for a record
      {"x size=5\n", {}},
      {"0000000000000000009 size=5\n", {}},  // more digits than a length has
      {"9 size=5\n\0\0\0", {"size=5"}},      // zeros behind the last record
  };
  for (const auto& c : cases) {
    std::vector<std::string> records;
    // Each keyword and value reach the callback in order. The value may hold any byte, NUL and
    // line feed included, as long as the length covers it.
    ForEachPaxRecord(c.data.data(), c.data.size(), [&records](std::string_view keyword, std::string_view value) {
      records.push_back(std::string(keyword) + "=" + std::string(value));
    });
    EXPECT_EQ(records, c.records) << c.data;
  }
}

// One record, its length counted as writers count it.
std::string Record(const std::string& keyword, const std::string& value) {
  const std::string body = " " + keyword + "=" + value + "\n";
  // The length counts its own digits, so it is raised until digit count plus body size equal it. A
  // 98-byte body tries 99 (2 + 98 = 100), then 100 (3 + 98 = 101), then 101, which fits.
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

TEST(PaxRecords, WhatTheyReplace) {
  // Take parses records into a PaxValues, and the flag says whether they come from a global
  // header.
  const auto take = [](PaxValues& values, const std::string& records, bool global) {
    values.Take(records.data(), records.size(), global);
  };
  PaxValues global;
  take(global, Record("path", "g") + Record("GNU.sparse.size", "10") + Record("size", "1"), true);
  // The sparse size record given to the global header leaves no sparse description behind.
  EXPECT_FALSE(global.sparse.Present()) << "a global header describes no sparse file";
  PaxValues own;
  take(own, Record("path", "") + Record("linkpath", "l") + Record("GNU.sparse.offset", "0") +
                Record("GNU.sparse.numbytes", "1"), false);
  // An own value is preferred over the global one, and an empty own value gives null rather than
  // the global "g". Size falls back to the global "1", and linkpath comes from the entry's own
  // "l".
  EXPECT_EQ(EffectivePaxValue(own.path, global.path), nullptr) << "an empty value gives the header's field back";
  ASSERT_NE(EffectivePaxValue(own.size, global.size), nullptr);
  EXPECT_EQ(*EffectivePaxValue(own.size, global.size), "1");
  ASSERT_NE(EffectivePaxValue(own.linkpath, global.linkpath), nullptr);
  EXPECT_EQ(*EffectivePaxValue(own.linkpath, global.linkpath), "l");
  // An offset record opens a region, and the numbytes record after it gives the region's length.
  ASSERT_EQ(own.sparse.regions.size(), 1u);
  EXPECT_EQ(own.sparse.regions[0].length, 1);
  // A second header's regions replace the first's.
  take(own, Record("GNU.sparse.offset", "5") + Record("GNU.sparse.offset", "6"), false);
  ASSERT_EQ(own.sparse.regions.size(), 2u);
  EXPECT_EQ(own.sparse.regions[0].offset, 5);
  EXPECT_EQ(own.sparse.regions[1].length, -1) << "still waiting for its length";
  EXPECT_FALSE(own.sparse.regionsMalformed);
  // Each of these marks the regions malformed: a length with no offset before it, an offset that
  // is not a number, and a second length for one offset.
  for (const std::string& bad :
       {Record("GNU.sparse.numbytes", "1"), Record("GNU.sparse.offset", "x"),
        Record("GNU.sparse.offset", "0") + Record("GNU.sparse.numbytes", "1") + Record("GNU.sparse.numbytes", "2")}) {
    PaxValues values;
    take(values, bad, false);
    EXPECT_TRUE(values.sparse.regionsMalformed) << bad;
  }
}

TEST(SparseMap, SoundMapsOnly) {
  // By these cases, a sound map has regions in ascending, non-overlapping order, lengths that are
  // not negative, ends within the real size and within 64 bits, no more stored bytes needed than
  // given, a non-negative real size and at most kMaxSparseChunks regions.
  const auto sound = [](std::vector<SparseChunk> chunks, int64_t real, int64_t stored) {
    return IsSoundSparseMap(SparseMap{std::move(chunks), stored}, real);
  };
  // Regions of 10 and 5 bytes need 15 stored bytes, exactly the 15 given. The empty region ending
  // at the real size of 100 is allowed.
  EXPECT_TRUE(sound({{0, 10}, {20, 5}, {100, 0}}, 100, 15));
  EXPECT_TRUE(sound({}, 100, 0)) << "all hole";
  EXPECT_TRUE(sound({{0, 10}}, 100, 512)) << "stored bytes beyond the regions are padding";
  EXPECT_FALSE(sound({{0, 10}, {5, 10}}, 100, 20)) << "overlap";
  EXPECT_FALSE(sound({{20, 5}, {0, 10}}, 100, 15)) << "out of order";
  EXPECT_FALSE(sound({{95, 10}}, 100, 10)) << "beyond the real size";
  // Two regions of 10 bytes need 20 stored bytes, more than the 15 given.
  EXPECT_FALSE(sound({{0, 10}, {20, 10}}, 100, 15)) << "more than stored";
  EXPECT_FALSE(sound({{INT64_MAX, 1}}, INT64_MAX, 1)) << "an end beyond 64 bits";
  EXPECT_FALSE(sound({{0, -1}}, 100, 0));
  EXPECT_FALSE(sound({}, -1, 0));
  EXPECT_FALSE(sound(std::vector<SparseChunk>(kMaxSparseChunks + 1, SparseChunk{0, 0}), 100, 0));

  std::vector<SparseChunk> chunks;
  // The list is comma-separated offset and length pairs, so this one gives two regions, the second
  // at 200000 with length 0. An empty list, an odd count, an empty item, a trailing comma, a space
  // or a minus sign each fail.
  EXPECT_TRUE(ParseSparseMapList("8192,8192,200000,0", &chunks));
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1].offset, 200000);
  for (const char* bad : {"", "1,2,3", "1,,2,3", "1,2,", "1, 2", "-1,2"}) {
    std::vector<SparseChunk> ignored;
    EXPECT_FALSE(ParseSparseMapList(bad, &ignored)) << bad;
  }
}

TEST(SparseMap, TextMapAcrossBlocks) {
  SparseMapText text;
  // SparseMapText takes a count line, then offset and length lines, and it may be fed across block
  // boundaries: "81" then "92" join into 8192. kMore asks for more input. kDone comes once all
  // pairs are read, and the NUL padding after them is ignored.
  EXPECT_EQ(text.Feed("3\n81", 4), SparseMapText::State::kMore);
  EXPECT_EQ(text.Feed("92\n8192\n98304\n8192\n200000\n0\n\0\0", 30), SparseMapText::State::kDone);
  const std::vector<SparseChunk> chunks = text.TakeChunks();
  // The count of 3 gives (8192, 8192), (98304, 8192) and (200000, 0).
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].offset, 8192);
  EXPECT_EQ(chunks[2].length, 0);

  // Malformed inputs: a NUL where a line feed should end a number, a minus sign, a leading space,
  // a number too long for 64 bits, and a count of 2000000.
  for (const std::string& bad : {std::string("1\n0\0", 4), std::string("1\n-1\n"), std::string("1\n 0\n"),
                                 std::string("99999999999999999999\n"), std::string("2000000\n")}) {
    SparseMapText malformed;
    EXPECT_EQ(malformed.Feed(bad.data(), bad.size()), SparseMapText::State::kMalformed) << bad;
  }
  SparseMapText empty;
  // A count of zero is done at once, with no regions.
  EXPECT_EQ(empty.Feed("0\n", 2), SparseMapText::State::kDone);
}

// Returns null when Open fails, so tests can compare the result with nullptr.
std::unique_ptr<CCompressStream> OpenCompress(const std::string& path) {
  auto stream = std::make_unique<CCompressStream>();
  if (!stream->Open(path.c_str(), "rb")) return nullptr;
  return stream;
}

TEST(CompressStream, HeaderAndTableSize) {
  ScratchDir dir;
  // A file that holds only the header opens and reads 0 bytes, which is the end rather than an
  // error.
  auto empty = OpenCompress(Fixture("header-only.Z"));
  ASSERT_NE(empty, nullptr);
  char byte;
  EXPECT_EQ(empty->Read(&byte, 1), 0);

  // The compress magic followed by 0x90, which sets block mode and a 16-bit code limit, opens. The
  // seventeen-bit fixture, gzip's magic, a missing file and an open for writing are refused.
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
  // Each read size, from 1 byte per call up to 100000, gets a fresh stream. The joined reads must
  // equal the input exactly, and the decoded-output ring must stay within 1 MiB.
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
  // A bad code makes Read return -1, so a caller can tell damage from the 0 that marks the end.
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), -1);
}

TEST(PackedStream, BaseSeekMovesOnlyForward) {
  CBzip2Stream stream;
  ASSERT_TRUE(stream.Open(Fixture("notes.txt.bz2").c_str(), "rb"));
  // Only moves relative to the current position are taken. SEEK_SET and SEEK_END fail and leave
  // the stream at 0.
  EXPECT_EQ(stream.Seek(10, SEEK_SET), -1);
  EXPECT_EQ(stream.Seek(10, SEEK_END), -1);
  const std::string text = ReadFile(Fixture("plain-text.txt"));
  char head[20];
  ASSERT_EQ(stream.Read(head, 10), 10);
  EXPECT_EQ(std::string(head, 10), text.substr(0, 10)) << "a refused seek reads nothing";
  // After 10 bytes are read, a move of 2500 lands at 2510 of the decoded text, which matches
  // plain-text.txt.
  EXPECT_EQ(stream.Seek(2500, SEEK_CUR), 0);
  ASSERT_EQ(stream.Read(head, 20), 20);
  EXPECT_EQ(std::string(head, 20), text.substr(2510, 20));
  EXPECT_EQ(stream.Seek(1 << 20, SEEK_CUR), -1) << "beyond the end";
}

TEST(RpmPayload, StreamStartsAtTheCpioPayload) {
  // RpmPayloadOffset gives an offset past the 96-byte lead for an RPM, -1 for a file that is not
  // one, and 0 when the file cannot be opened.
  EXPECT_GT(RpmPayloadOffset(Fixture("sample-gzip.rpm").c_str()), 96);
  EXPECT_EQ(RpmPayloadOffset(Fixture("gnu.tar").c_str()), -1);
  EXPECT_EQ(RpmPayloadOffset("/nonexistent.rpm"), 0);
  // KIND_AUTO on an RPM gives a stream of the payload's compression, here gzip. The stream already
  // starts at the payload, whose first six bytes are the newc cpio magic.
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
  // Asking for gzip on a file without the gzip magic, or for a kind number that does not exist,
  // gives null.
  EXPECT_EQ(OpenPackedStream(Fixture("gnu.tar").c_str(), "rb", KIND_GZIP), nullptr) << "no gzip magic";
  EXPECT_EQ(OpenPackedStream(Fixture("gnu.tar").c_str(), "rb", 11), nullptr) << "no such kind";
}

std::string GzipMember(const std::string& data) {
  z_stream stream{};
  // Window bits of 16 + 15 make zlib write a gzip wrapper with a 32 KiB window.
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound sizes the output so that one Z_FINISH call completes, and the string is then cut
  // to total_out.
  std::string packed(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// Small reads come from a larger decoded run: every byte before damage is
// delivered, in order; the read that reaches the damage fails, and so does
// every later one. Moves forward pass over the run first.
TEST(DecoderStream, SmallReadsAndMovesOverADecodedRun) {
  ScratchDir dir;
  std::string first, second;
  // The first member is lowercase and the second uppercase, so any delivered byte shows which
  // member it came from.
  for (int i = 0; i < 150000; ++i) first.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 26));
  for (int i = 0; i < 150000; ++i) second.push_back(static_cast<char>('A' + (i * 5 + i / 11) % 26));
  const std::string whole = first + second;
  const std::string second_member = GzipMember(second);
  // cut.gz holds the whole first member and only half of the second.
  WriteFile(dir / "cut.gz", GzipMember(first) + second_member.substr(0, second_member.size() / 2));
  WriteFile(dir / "two.gz", GzipMember(first) + second_member);

  auto cut = OpenPackedStream((dir / "cut.gz").c_str(), "rb", KIND_GZIP);
  ASSERT_NE(cut, nullptr);
  std::string delivered;
  char piece[512];
  int got = 0;
  while ((got = cut->Read(piece, sizeof piece)) == static_cast<int>(sizeof piece)) delivered.append(piece, sizeof piece);
  EXPECT_EQ(got, -1);
  EXPECT_EQ(cut->Read(piece, sizeof piece), -1) << "spent";
  // At most one read's worth before the end of the first member may be missing. Whatever was
  // delivered must match the two members joined, including any bytes from the damaged second one.
  EXPECT_GE(delivered.size(), first.size() - sizeof piece);
  EXPECT_EQ(delivered, whole.substr(0, delivered.size()));

  auto two = OpenPackedStream((dir / "two.gz").c_str(), "rb", KIND_GZIP);
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(two->Read(piece, 100), 100);
  // After reading 100 bytes and moving 1000, the next 10 bytes start at 1100.
  ASSERT_EQ(two->Seek(1000, SEEK_CUR), 0);
  ASSERT_EQ(two->Read(piece, 10), 10);
  EXPECT_EQ(std::string(piece, 10), whole.substr(1100, 10));
  // From 1110, a move of 200000 reaches 201110, inside the second member, which begins at 150000.
  ASSERT_EQ(two->Seek(200000, SEEK_CUR), 0);
  ASSERT_EQ(two->Read(piece, 10), 10);
  EXPECT_EQ(std::string(piece, 10), whole.substr(201110, 10));
  // From 201120, another 200000 would pass the 300000 decoded bytes, so the move fails.
  EXPECT_EQ(two->Seek(200000, SEEK_CUR), -1) << "past the end";
}

// A detected small file is decoded from the bytes its sniff read; a larger
// one from its file. Both give every byte.
TEST(DecoderStream, DetectedSmallAndLargeFilesReadWhole) {
  ScratchDir dir;
  std::string noise;
  uint32_t state = 12345;
  for (int i = 0; i < 400000; ++i) {
    // Bytes come from a linear congruential step, and the two sizes give one small detected file
    // and one large one.
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(state >> 24));
  }
  for (const size_t size : {size_t{3000}, noise.size()}) {
    const std::string data = noise.substr(0, size);
    WriteFile(dir / "data.gz", GzipMember(data));
    auto stream = OpenPackedStream((dir / "data.gz").c_str(), "rb", KIND_AUTO);
    ASSERT_NE(stream, nullptr) << size;
    EXPECT_EQ(stream->Kind(), KIND_GZIP);
    EXPECT_EQ(stream->MemberSize(), static_cast<int64_t>(size));
    std::string read(size + 10, '\0');
    // Asking for 10 more bytes than the data holds returns exactly the data's size.
    EXPECT_EQ(stream->Read(read.data(), static_cast<int>(read.size())), static_cast<int>(size));
    read.resize(size);
    EXPECT_TRUE(read == data) << size;
  }
}

// The header is read from the stream's first input; one longer than that
// input is read from the file, and a file cut inside it has no size.
TEST(GzipStream, HeaderLongerThanTheFirstReadOrCutShort) {
  ScratchDir dir;
  // Flag byte 0x08 marks a stored file name, here 300000 bytes ending with a NUL. A stored deflate
  // block holding "x" follows, then the trailer.
  const std::string header("\x1f\x8b\x08\x08\0\0\0\0\0\x03", 10);
  const std::string long_name(300000, 'n');
  const std::string stored_x("\x01\x01\x00\xfe\xff" "x", 6);
  const std::string trailer("\x83\x16\xdc\x8c\x01\0\0\0", 8);
  WriteFile(dir / "long-name.gz", header + long_name + std::string(1, '\0') + stored_x + trailer);
  // This file ends inside its name. The test expects the partial name "cut" and 0xFFFFFFFF from
  // MemberSize.
  WriteFile(dir / "cut-in-name.gz", header + "cut");
  auto long_stream = OpenPackedStream((dir / "long-name.gz").c_str(), "rb", KIND_GZIP);
  ASSERT_NE(long_stream, nullptr);
  EXPECT_EQ(long_stream->MemberName(), long_name);
  EXPECT_EQ(long_stream->MemberSize(), 1);
  char data[4];
  EXPECT_EQ(long_stream->Read(data, 4), 1);
  auto cut_stream = OpenPackedStream((dir / "cut-in-name.gz").c_str(), "rb", KIND_GZIP);
  ASSERT_NE(cut_stream, nullptr);
  EXPECT_EQ(cut_stream->MemberName(), "cut");
  EXPECT_EQ(cut_stream->MemberSize(), 0xFFFFFFFF);
}

TEST(ArchiveReader, EntriesAsTheHeadersGiveThem) {
  CArchiveReader reader;
  EXPECT_TRUE(reader.SkipCurrent()) << "nothing to skip on a fresh reader";
  ASSERT_TRUE(reader.Open(Fixture("cpio-dir-slash.cpio").c_str(), "rb", KIND_AUTO));
  CEntryStatus entry;
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(entry.name, "sub//") << "a cpio directory always gets a '/'";
  EXPECT_EQ(entry.block, 4);

  // Open is called again on the same reader for the next archive, with no close in between.
  ASSERT_TRUE(reader.Open(Fixture("gnu.a").c_str(), "rb", KIND_AUTO));
  std::vector<std::string> names;
  // Each of the five members reports block 2 and is skipped before the next header is read.
  while (reader.NextEntry(entry)) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.block, 2);
    EXPECT_TRUE(reader.SkipCurrent());
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(reader.entry_count(), 5) << "the long-name table is not counted";

  ASSERT_TRUE(reader.Open(Fixture("size-fields.tar").c_str(), "rb", KIND_AUTO));
  // The first four entries are skipped. The fifth is a directory marked only by its mode, and the
  // reader adds the '/'.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(reader.NextEntry(entry));
    reader.SkipCurrent();
  }
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(entry.name, "modedir/") << "directory type bits in the mode";

  ASSERT_TRUE(reader.Open(Fixture("no-end-blocks.tar").c_str(), "rb", KIND_AUTO));
  ASSERT_TRUE(reader.NextEntry(entry));
  // Extract with a null path fails, and the refused entry's data is passed over, so the next
  // header is read where it belongs.
  EXPECT_EQ(reader.Extract(nullptr), ExtractOutcome::kFailed) << "an entry's name is never a path";
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(entry.name, "two.txt") << "the refused entry was skipped";

  ASSERT_TRUE(reader.Open(Fixture("notes.txt.gz").c_str(), "rb", KIND_AUTO));
  ASSERT_TRUE(reader.NextEntry(entry));
  // A lone compressed file is one entry, with block 1, and no second entry follows.
  EXPECT_EQ(entry.block, 1);
  EXPECT_FALSE(reader.NextEntry(entry)) << "a lone member is the only entry";
}

TEST(ArchiveReader, ExtendedHeaderIsDeliveredWhileItsRecordsApply) {
  ScratchDir dir;
  CArchiveReader reader;
  ASSERT_TRUE(reader.Open(Fixture("pax-size.tar").c_str(), "rb", KIND_AUTO));
  CEntryStatus entry;
  ASSERT_TRUE(reader.NextEntry(entry));
  // The extended header is an entry of its own, type 'x', whose data are the records. Its size
  // record then applies to the next entry, giving 78.
  EXPECT_EQ(entry.typeflag, 'x');
  ASSERT_EQ(reader.Extract((dir / "records").c_str()), ExtractOutcome::kExtracted);
  EXPECT_EQ(ReadFile(dir / "records"), "11 size=78\n");
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(entry.name, "sized.txt");
  EXPECT_EQ(entry.size, 78);

  // The real size is the entry's size; what is stored, only the regions.
  ASSERT_TRUE(reader.Open(Fixture("sparse-1.0.tar").c_str(), "rb", KIND_AUTO));
  // The second entry read is the sparse file.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(reader.NextEntry(entry));
    reader.SkipCurrent();
  }
  EXPECT_EQ(entry.name, "regions.bin");
  EXPECT_EQ(entry.size, 300000);
  ASSERT_NE(entry.sparse, nullptr);
  // dataLead counts the bytes before the regions, here the 512-byte map block. Skipping passes
  // over that block and the stored regions with their padding.
  EXPECT_EQ(entry.dataLead, 512) << "the map's block";
  ASSERT_TRUE(reader.NextEntry(entry));
  EXPECT_EQ(entry.name, "./PaxHeaders/many.bin") << "the regions and their padding were skipped";
}

TEST(ArchiveReader, BadHeadersThrowTheirCodes) {
  CArchiveReader reader;
  ASSERT_TRUE(reader.Open(Fixture("bad-checksum-third.tar").c_str(), "rb", KIND_AUTO));
  CEntryStatus entry;
  // The first two headers are sound. On the third, NextEntry throws instead of returning false,
  // and ADD_FAILURE runs only if nothing is thrown.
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
  // A header cut short by the end of the file throws TARERR_HEADER_READ with its own message.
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
