// Whole walks over archives made by tar, cpio, ar, gzip, bzip2, compress,
// xz, zstd and rpmbuild: result codes, names, and every extracted file
// against what the tools themselves extracted (tests/tar/make_fixtures.py).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

const unsigned kNoLimit = 0xFFFFFFFFu;
const std::string kUnwritten(4095, '#');

// What the tools extracted from an archive: nothing to compare, its
// entries by path, or a lone compressed file's one member.
enum class Reference { kNone, kEntries, kMember };
constexpr Reference kEntries = Reference::kEntries;
constexpr Reference kMember = Reference::kMember;
constexpr Reference kNone = Reference::kNone;

struct WalkCase {
  std::string archive;
  std::vector<int> codes;
  std::vector<std::string> entries;  // entry-name buffer per non-final step
  Reference reference = kNone;       // the expected data
  const char* tool_archive = nullptr;  // what the tool extracted, when not the archive itself
  unsigned limit = kNoLimit;
  // Entries the tool does not extract as we do: pax headers, symbol-table
  // members, hard links (delivered empty).
  std::set<std::string> not_compared = {};
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.archive << " limit " << c.limit; }

// The path the tool wrote for an entry.
std::string ToolPath(const std::string& entry) { return entry.rfind("./", 0) == 0 ? entry.substr(2) : entry; }

std::vector<int> Oks(size_t count) {
  std::vector<int> codes(count, RESULT_OK);
  codes.push_back(RESULT_END_OF_ARCHIVE);
  return codes;
}

const std::string kLongFile = "long-" + std::string(120, 'd') + "/" + std::string(130, 'f') + ".txt";
const std::vector<std::string> kUstarEntries = {"docs/readme.txt", "empty.txt",   "block512.bin", "block1024.bin",
                                                "odd1000.bin",     "data.bin",    "hardlink.bin"};
std::vector<std::string> GnuEntries() {
  std::vector<std::string> entries = kUstarEntries;
  entries.push_back(kLongFile);
  return entries;
}
const std::vector<std::string> kCpioEntries = {"a", "b", "c", "sub/inner.txt"};

// GNU tar's name for the extended header of a path, cut to a header's 100
// bytes.
std::string PaxHeaderName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  return (directory + "/PaxHeaders/" + path.substr(slash + 1)).substr(0, 100);
}

// A walk over a posix-format archive: every member behind its extended
// header, which is delivered too (the tool extracts no file for it);
// directories ("name/") show only their header.
WalkCase PaxCase(const std::string& archive, const std::vector<std::string>& members, const char* tool_archive,
                 unsigned limit = kNoLimit) {
  WalkCase c{archive, {}, {}, kEntries, tool_archive, limit};
  for (const std::string& member : members) {
    const bool directory = member.back() == '/';
    c.entries.push_back(PaxHeaderName(directory ? member.substr(0, member.size() - 1) : member));
    c.not_compared.insert(c.entries.back());
    if (!directory) c.entries.push_back(member);
  }
  c.codes = Oks(c.entries.size());
  return c;
}
const std::vector<std::string> kArEntries = {"root0", "hello.o", "a_rather_long_member_name.o",
                                             "another_long_member_name.o", "odd.txt"};

class TarWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(TarWalkTest, ReportsEveryEntryAndExtractsWhatTheToolsExtract) {
  const WalkCase& c = GetParam();
  ScratchDir temp;
  const std::map<std::string, std::string> expected =
      c.reference == kNone ? std::map<std::string, std::string>{}
                           : ReferenceFiles(c.tool_archive != nullptr ? c.tool_archive : c.archive);
  const WalkResult walk = WalkArchive(kTarExports, Fixture(c.archive), temp.path(), c.limit);
  ASSERT_TRUE(walk.opened);
  EXPECT_EQ(Codes(walk), c.codes);
  for (size_t i = 0; i + 1 < walk.steps.size() && i < c.entries.size(); ++i) {
    const Step& step = walk.steps[i];
    EXPECT_EQ(step.entry, c.entries[i]) << "step " << i;
    if (step.code == RESULT_TOO_LARGE) {
      EXPECT_FALSE(step.has_file) << "step " << i << " kept its file";
    }
    if (step.code != RESULT_OK || c.reference == kNone || c.not_compared.count(step.entry) != 0) continue;
    const auto tool_file = expected.find(c.reference == kMember ? "member" : ToolPath(step.entry));
    ASSERT_NE(tool_file, expected.end()) << step.entry;
    EXPECT_TRUE(step.data == tool_file->second) << step.entry << ": " << step.data.size() << " bytes";
  }
  EXPECT_TRUE(walk.closed);
  EXPECT_TRUE(temp.Files().empty());
}

std::vector<WalkCase> ContainerCases() {
  const std::set<std::string> hard_link = {"hardlink.bin"};
  std::vector<WalkCase> cases;
  for (const char* archive : {"gnu.tar", "gnu.tar.gz", "gnu.tar.bz2", "gnu.tar.Z", "gnu-b10.tar.Z", "gnu-b11.tar.Z",
                              "gnu-b12.tar.Z", "gnu-b13.tar.Z", "gnu-b14.tar.Z", "gnu-b15.tar.Z", "gnu-b16.tar.Z",
                              "ref-b9.tar.Z", "ref-no-block-mode.tar.Z", "ref-clear.tar.Z"}) {
    cases.push_back({archive, Oks(8), GnuEntries(), kEntries, "gnu.tar", kNoLimit, hard_link});
  }
  for (const char* archive : {"gnu.tar.xz", "gnu.tar.lzma", "gnu.tar.zst"}) {
    cases.push_back({archive, Oks(8), GnuEntries(), kEntries, "gnu.tar", kNoLimit, hard_link});
  }
  for (const char* archive : {"ustar.tar", "ustar.tar.gz", "ustar.tar.bz2", "ustar.tar.Z"}) {
    cases.push_back({archive, Oks(7), kUstarEntries, kEntries, "ustar.tar", kNoLimit, hard_link});
  }
  // The extended records give the long path whole; the hard link is
  // delivered empty.
  std::vector<std::string> pax_members = {"docs/"};
  pax_members.insert(pax_members.end(), kUstarEntries.begin(), kUstarEntries.end());
  pax_members.push_back(kLongFile.substr(0, kLongFile.find('/') + 1));
  pax_members.push_back(kLongFile);
  for (const char* archive : {"pax.tar", "pax.tar.gz", "pax.tar.bz2", "pax.tar.Z"}) {
    cases.push_back(PaxCase(archive, pax_members, "pax.tar"));
    cases.back().not_compared.insert("hardlink.bin");
  }
  // Sparse files come out whole, holes as zeros, in every GNU form.
  const std::vector<std::string> sparse_members = {"regions.bin", "many.bin", "hole.bin", "after.txt"};
  for (const char* archive : {"sparse-0.0.tar", "sparse-0.1.tar", "sparse-1.0.tar"}) {
    cases.push_back(PaxCase(archive, sparse_members, nullptr));
  }
  for (const char* archive : {"sparse-gnu.tar", "sparse-gnu.tar.gz", "sparse-gnu.tar.bz2", "sparse-gnu.tar.Z"}) {
    cases.push_back({archive, Oks(4), sparse_members, kEntries, "sparse-gnu.tar"});
  }
  // The limit is held against the real size, not the stored one: 300000
  // and 2621540 bytes refused, 100000 bytes of hole admitted.
  WalkCase limited_sparse = PaxCase("sparse-1.0.tar", sparse_members, nullptr, 200000);
  limited_sparse.codes[1] = limited_sparse.codes[3] = RESULT_TOO_LARGE;
  limited_sparse.entries[1] = limited_sparse.entries[3] = kUnwritten;
  cases.push_back(limited_sparse);
  cases.push_back({"sparse-gnu.tar", {RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                   {kUnwritten, kUnwritten, "hole.bin", "after.txt"}, kEntries, nullptr, 200000});
  // Base 256: a real size of 9 GiB is refused whatever the limit.
  cases.push_back({"base256.tar", {RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE}, {kUnwritten, "after.txt"},
                   kEntries});
  cases.push_back({"ustar-prefix.tar", Oks(1), {"prefix-" + std::string(120, 'p') + "/name.txt"}, kEntries});
  for (const char* format : {"newc", "crc", "odc", "bin"}) {
    const std::string base = std::string(format) + ".cpio";
    const char* suffixes[] = {"", ".gz", ".bz2", ".Z"};
    for (int i = 0; i < 4; ++i) {
      cases.push_back({base + suffixes[i], Oks(4), kCpioEntries, kEntries});
    }
  }
  for (const char* archive : {"newc.cpio.xz", "newc.cpio.lzma", "newc.cpio.zst"}) {
    cases.push_back({archive, Oks(4), kCpioEntries, kEntries, "newc.cpio"});
  }
  cases.push_back({"bin-big-endian.cpio", Oks(4), kCpioEntries, kEntries});
  cases.push_back({"gnu.a", Oks(5), kArEntries, kEntries, nullptr, kNoLimit, {"root0"}});
  // BSD names: the stored name is the name, not data.
  const std::vector<std::string> bsd_entries = {"__.SYMDEF SORTED", "a_very_long_member_name.o", "odd", "short.txt",
                                                "pad.o"};
  cases.push_back({"bsd.a", Oks(5), bsd_entries, kEntries});
  cases.push_back({"bsd.a.gz", Oks(5), bsd_entries, kEntries, "bsd.a"});
  cases.push_back({"gnu.a.gz", Oks(5), kArEntries, kEntries, nullptr, kNoLimit, {"root0"}});
  cases.push_back({"gnu.a.bz2", Oks(5), kArEntries, kEntries, nullptr, kNoLimit, {"root0"}});
  cases.push_back({"gnu.a.Z", Oks(5), kArEntries, kEntries, nullptr, kNoLimit, {"root0"}});
  for (const char* archive : {"gnu.a.xz", "gnu.a.lzma", "gnu.a.zst"}) {
    cases.push_back({archive, Oks(5), kArEntries, kEntries, "gnu.a", kNoLimit, {"root0"}});
  }
  // Refused entries are skipped in every stream.
  const std::vector<int> limited = {RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_TOO_LARGE, RESULT_OK,
                                    RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE};
  for (const char* archive : {"gnu.tar.gz", "gnu.tar.bz2", "gnu.tar.Z"}) {
    cases.push_back({archive, limited, {std::string(4095, '#'), "empty.txt", "block512.bin"}, kEntries, "gnu.tar",
                     1000});
  }
  for (const char* archive : {"gnu.tar.xz", "gnu.tar.lzma", "gnu.tar.zst"}) {
    cases.push_back({archive, limited, {std::string(4095, '#'), "empty.txt", "block512.bin"}, kEntries, "gnu.tar",
                     1000});
  }
  const std::vector<std::string> rpm_entries = {"./opt/kestrel/one.txt", "./opt/kestrel/sub/two.bin"};
  cases.push_back({"sample-gzip.rpm", Oks(2), rpm_entries, kEntries});
  // Payloads in every kind the packaging tools write, found by their bytes.
  for (const char* archive : {"sample-xz.rpm", "sample-zstd.rpm", "sample-bzip2.rpm", "sample-lzma.rpm"}) {
    cases.push_back({archive, Oks(2), rpm_entries, kEntries});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Containers, TarWalkTest, testing::ValuesIn(ContainerCases()));

INSTANTIATE_TEST_SUITE_P(
    LoneMembers, TarWalkTest,
    testing::Values(
        WalkCase{"notes.txt.gz", Oks(1), {"notes.txt"}, kMember},
        WalkCase{"renamed.gz", Oks(1), {"data.bin"}, kMember},
        WalkCase{"REPORT.TXT.GZ", Oks(1), {"REPORT.TXT"}, kMember},
        // The header-CRC flag stops the header parse: no stored name.
        WalkCase{"header-crc.gz", Oks(1), {"header-crc"}, kMember},
        // The trailer counts the last member only; all members come out.
        WalkCase{"two-members.gz", Oks(1), {"two-members"}, kMember},
        WalkCase{"trailing-garbage.gz", Oks(1), {"trailing-garbage"}, kMember},
        WalkCase{"notes.txt.bz2", Oks(1), {"notes.txt"}, kMember},
        WalkCase{"two-streams.bz2", Oks(1), {"two-streams"}, kMember},
        WalkCase{"notes.txt.Z", Oks(1), {"notes.txt"}, kMember},
        WalkCase{"header-only.Z", Oks(1), {"header-only"}, kMember},
        WalkCase{"notes.txt.xz", Oks(1), {"notes.txt"}, kMember},
        WalkCase{"notes.txt.lzma", Oks(1), {"notes.txt"}, kMember},
        WalkCase{"notes.txt.zst", Oks(1), {"notes.txt"}, kMember},
        // Streams back to back (xz with zero padding between them; zstd
        // with a skippable frame) come out whole.
        WalkCase{"two-streams.xz", Oks(1), {"two-streams"}, kMember},
        WalkCase{"two-frames.zst", Oks(1), {"two-frames"}, kMember},
        WalkCase{"window-27.zst", Oks(1), {"window-27"}, kMember},
        // A window above the 2^27-byte ceiling is damage, not an allocation,
        // alone or around a tar.
        WalkCase{"window-28.zst", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"window-28"}},
        WalkCase{"window-28.tar.zst", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"window-28.tar"}},
        // A stream cut short or damaged fails, whatever its kind.
        WalkCase{"cut-notes.xz", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"cut-notes"}},
        WalkCase{"cut-notes.lzma", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"cut-notes"}},
        WalkCase{"cut-notes.zst", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"cut-notes"}},
        WalkCase{"damaged-notes.xz", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"damaged-notes"}},
        WalkCase{"damaged-notes.lzma", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"damaged-notes"}},
        WalkCase{"damaged-notes.zst", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"damaged-notes"}},
        // No header states these members' sizes: the copy stops past the
        // limit.
        WalkCase{"notes.txt.xz", Oks(1), {"notes.txt"}, kMember, nullptr, 30499},
        WalkCase{"notes.txt.xz", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, kNone, nullptr, 30498},
        WalkCase{"notes.txt.lzma", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, kNone, nullptr, 30498},
        WalkCase{"notes.txt.zst", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, kNone, nullptr, 30498},
        WalkCase{"zeros.xz", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"zeros"}, kNone, nullptr, 1000},
        WalkCase{"zeros.zst", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"zeros"}, kNone, nullptr, 1000},
        WalkCase{"zeros.zst", Oks(1), {"zeros"}, kMember},
        // A recorded size over the limit is refused unread; whatever the
        // header says, the copy stops one byte past the limit and its file
        // is removed. The member's text is 30499 bytes long.
        WalkCase{"notes.txt.gz", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {kUnwritten}, kNone, nullptr, 0},
        WalkCase{"notes.txt.bz2", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, kNone, nullptr, 0},
        WalkCase{"notes.txt.Z", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, kNone, nullptr, 0},
        WalkCase{"notes.txt.bz2", Oks(1), {"notes.txt"}, kMember, nullptr, 30499},
        WalkCase{"notes.txt.bz2", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, kNone, nullptr, 30498},
        WalkCase{"notes.txt.Z", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, kNone, nullptr, 30498},
        WalkCase{"header-crc.gz", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"header-crc"}, kNone, nullptr, 30498},
        WalkCase{"zeros.bz2", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"zeros"}, kNone, nullptr, 1000},
        // The trailer counts only the last member, 4 bytes.
        WalkCase{"small-trailer.gz", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"small-trailer"}, kNone, nullptr,
                 1000},
        WalkCase{"small-trailer.gz", Oks(1), {"small-trailer"}, kMember},
        // A gzip stream that stops early is damaged, wherever the cut.
        WalkCase{"cut-in-data.gz", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"cut-in-data"}},
        // Larger than one copy buffer: whole at the limit; without a stated
        // size, refused one byte below it once the copy passes the limit.
        WalkCase{"large-noise.gz", Oks(1), {"large-noise"}, kMember, nullptr, 300000},
        WalkCase{"large-noise.bz2", Oks(1), {"large-noise"}, kMember, nullptr, 300000},
        WalkCase{"large-noise.bz2", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"large-noise"}, kNone, nullptr,
                 299999},
        WalkCase{"cut-in-trailer.gz", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"cut-in-trailer"}}));

const std::string kHugeName = [] {
  std::string name;
  for (int i = 0; i < 11; ++i) name += std::string(200, 'h') + "/";
  return name + "end.txt";
}();

INSTANTIATE_TEST_SUITE_P(
    EdgesAndDamage, TarWalkTest,
    testing::Values(
        WalkCase{"dir-and-file.tar", Oks(1), {"d/f"}, kEntries},
        WalkCase{"limit.tar",
                 {RESULT_OK, RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"limit/exact.bin", std::string(4095, '#'), "limit/small.bin"},
                 kEntries,
                 nullptr,
                 1000},
        WalkCase{"limit.tar", {RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE},
                 {}, kNone, nullptr, 0},
        // A long name beyond the record buffer is cut; the data is intact.
        WalkCase{"huge-name.tar", Oks(1), {kHugeName.substr(0, 1999)}, kNone},
        WalkCase{"long-name-300.tar", Oks(1), {std::string(300, 'L')}},
        WalkCase{"long-name-then-zero.tar", {RESULT_END_OF_ARCHIVE}, {}},
        // "00000001750", " 0000001750", "0000000009 "; a hard link's size is
        // 0; directory type bits in the mode make a directory.
        WalkCase{"size-fields.tar", Oks(5), {"octal.bin", "blank.bin", "nine.bin", "hardlink.bin", "after.txt"}},
        WalkCase{"no-end-blocks.tar", Oks(4), {"one.txt", "two.txt", "three.txt", "four.txt"}},
        // After a damaged header the walk goes on at the next header that
        // checks out, not block by block through the damaged entry's data.
        WalkCase{"bad-checksum-third.tar", {RESULT_OK, RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"one.txt", "two.txt", kUnwritten, "four.txt"}},
        WalkCase{"cpio-bad-signature.cpio", {RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"a", kUnwritten, "c"}},
        WalkCase{"ar-bad-end-marker.a", {RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"a.txt", kUnwritten, "c.txt"}},
        // Only a lone member is unbounded by its header: a negative size in
        // a container is a damaged header.
        WalkCase{"long-name-negative-size.tar", {RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {kUnwritten, "after.txt"}},
        WalkCase{"ar-negative-size.a", {RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"a.txt", kUnwritten, "c.txt"}},
        // A stream error ends the walk at the next call.
        WalkCase{"damaged.tar.gz", {RESULT_OK, RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"one.txt", kUnwritten}},
        WalkCase{"damaged.tar.bz2", {RESULT_OK, RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"one.txt", kUnwritten}},
        WalkCase{"truncated-header.tar", {RESULT_OK, RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"one.txt"}},
        WalkCase{"short-entry.tar", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"short.bin"}},
        // An entry larger than one copy buffer, whole between small ones,
        // and cut inside its second buffer load.
        WalkCase{"large-entry.tar", Oks(3), {"large/first.txt", "large/noise.bin", "large/last.txt"}, kEntries},
        WalkCase{"large-entry.tar.gz", Oks(3), {"large/first.txt", "large/noise.bin", "large/last.txt"}, kEntries,
                 "large-entry.tar"},
        WalkCase{"large-entry-cut.tar", {RESULT_OK, RESULT_FAILURE, RESULT_END_OF_ARCHIVE},
                 {"large/first.txt", "large/noise.bin"}},
        WalkCase{"truncated.tar.gz", {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_FAILURE,
                                      RESULT_END_OF_ARCHIVE}, {}},
        // bzip2 decodes whole blocks: a cut single-block file yields
        // nothing, not even the first tar header, and is taken for a lone
        // member.
        WalkCase{"truncated.tar.bz2", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"truncated.tar"}},
        // xz and lzma deliver what they decoded before the cut; zstd
        // decodes whole blocks of up to 128 KiB, and the cut falls in the
        // block behind the first header.
        WalkCase{"truncated.tar.xz", {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_FAILURE,
                                      RESULT_END_OF_ARCHIVE}, {}},
        WalkCase{"truncated.tar.lzma", {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_FAILURE,
                                        RESULT_END_OF_ARCHIVE}, {}},
        WalkCase{"truncated.tar.zst", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"docs/readme.txt"}},
        WalkCase{"truncated.tar.Z", {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_FAILURE,
                                     RESULT_END_OF_ARCHIVE}, {}},
        // The compress tool's -b9 and -C output is refused by its own
        // decompressor too.
        WalkCase{"gnu-b9.tar.Z", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"gnu-b9.tar"}},
        WalkCase{"tool-no-block-mode.tar.Z", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"tool-no-block-mode.tar"}},
        WalkCase{"bad-code.Z", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"bad-code"}},
        WalkCase{"cpio-dir-slash.cpio", Oks(1), {"x"}},
        // A name size of 1000 ends the archive like a trailer.
        WalkCase{"cpio-name-1000.cpio", Oks(1), {"first"}},
        // Names end at "/" and a line feed; references outside the table
        // stay as they are.
        WalkCase{"ar-long-names.a", Oks(4), {"first_long_name.txt", "second_long_name.txt", "/9999", "/43"}},
        WalkCase{"ar-table-first-then-end.a", {RESULT_END_OF_ARCHIVE}, {}},
        // The table grows with what arrives, not with what it claims.
        WalkCase{"ar-forged-table-size.a", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {kUnwritten}},
        WalkCase{"ar-ref-without-table.a", Oks(1), {"/7"}},
        // The long-name table is kept up to the limit, and up to 4 MiB at
        // most; names beyond, or running into the cut, stay unresolved.
        WalkCase{"ar-table-beyond-limit.a", Oks(2), {"short_name.txt", "far_name.txt"}},
        WalkCase{"ar-table-beyond-limit.a", Oks(2), {"short_name.txt", "/1500"}, kNone, nullptr, 1000},
        WalkCase{"ar-huge-table.a.gz", Oks(3), {"first.txt", "/4194301", "/5242891"}},
        // No space in the header: the name is the 16-byte name field.
        WalkCase{"ar-no-space.a", {RESULT_OK, RESULT_OK, RESULT_FAILURE, RESULT_END_OF_ARCHIVE},
                 {"ok.txt", std::string(16, 'N')}},
        WalkCase{"ar-5000-name.a", Oks(1), {std::string(4095, 'n')}},
        // A BSD name longer than its member, and one over 4096 bytes.
        WalkCase{"ar-bsd-bad-names.a", {RESULT_CRC_ERROR, RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {kUnwritten, "ok1.txt", kUnwritten, "ok2.txt"}},
        WalkCase{"cpio-odc-bad-field.cpio", {RESULT_OK, RESULT_FAILURE, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"a", kUnwritten, "c", "sub/inner.txt"}},
        WalkCase{"cpio-bin-bad-magic.cpio", {RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"a", kUnwritten, "c", "sub/inner.txt"}}));

const std::vector<int> kPaxThenAfter = {RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE};

INSTANTIATE_TEST_SUITE_P(
    ExtendedHeadersAndSparseMaps, TarWalkTest,
    testing::Values(
        // The record's size over the header's 0; a global size for every
        // later entry.
        WalkCase{"pax-size.tar", Oks(3), {"PaxHeaders/f", "sized.txt", "after.txt"}, kEntries, nullptr, kNoLimit,
                 {"PaxHeaders/f"}},
        WalkCase{"pax-global-size.tar", Oks(4), {"GlobalHead", "one.txt", "two.txt", "after.txt"}, kEntries, nullptr,
                 kNoLimit, {"GlobalHead"}},
        // A global path until a later global header empties it (GNU tar
        // then takes the empty name itself).
        WalkCase{"pax-global-path.tar", Oks(5), {"GlobalHead", "global.txt", "GlobalHead", "two.txt", "after.txt"}},
        // An empty value in the file's own header gives the header's name.
        WalkCase{"pax-empty-path.tar", Oks(4), {"GlobalHead", "PaxHeaders/f", "own.txt", "global.txt"}},
        // A path holding a zero byte ends there.
        WalkCase{"pax-path-nul.tar", Oks(3), {"PaxHeaders/f", "evil.exe", "after.txt"}, kEntries, nullptr, kNoLimit,
                 {"PaxHeaders/f"}},
        // A malformed record drops itself and what follows, as tar drops
        // them: the header's size 0 stands, and the data is no header.
        WalkCase{"pax-bad-length.tar", {RESULT_OK, RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"PaxHeaders/f", "short", kUnwritten, "after.txt"}, kEntries, nullptr, kNoLimit, {"PaxHeaders/f"}},
        WalkCase{"pax-no-equals.tar", {RESULT_OK, RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"PaxHeaders/f", "short", kUnwritten, "after.txt"}, kEntries, nullptr, kNoLimit, {"PaxHeaders/f"}},
        WalkCase{"pax-record-before-damage.tar", Oks(3), {"PaxHeaders/f", "short", "after.txt"}, kEntries, nullptr,
                 kNoLimit, {"PaxHeaders/f"}},
        // A size that is no number, negative or beyond 63 bits is a damaged
        // header.
        WalkCase{"pax-size-overflow.tar", kPaxThenAfter, {"PaxHeaders/f", kUnwritten, "after.txt"}},
        WalkCase{"pax-size-negative.tar", kPaxThenAfter, {"PaxHeaders/f", kUnwritten, "after.txt"}},
        WalkCase{"pax-size-junk.tar", kPaxThenAfter, {"PaxHeaders/f", kUnwritten, "after.txt"}},
        // Over 4 MiB: delivered, not applied.
        WalkCase{"pax-huge-header.tar.gz", Oks(2), {"PaxHeaders/f", "plain.txt"}},
        WalkCase{"base256-size.tar", Oks(2), {"big-endian.bin", "after.txt"}, kEntries},
        WalkCase{"base256-negative.tar", {RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE}, {kUnwritten, "after.txt"}},
        // Every map that is wrong is refused and the walk goes on behind
        // its entry.
        WalkCase{"sparse-bad-gnu-maps.tar",
                 {RESULT_CRC_ERROR, RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_CRC_ERROR,
                  RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {kUnwritten, "ok0.txt", kUnwritten, "ok1.txt", kUnwritten, "ok2.txt", kUnwritten, "ok3.txt", kUnwritten,
                  "ok4.txt"}},
        WalkCase{"sparse-bad-pax-maps.tar",
                 [] {
                   std::vector<int> codes;
                   for (int i = 0; i < 8; ++i) codes.insert(codes.end(), {RESULT_OK, RESULT_CRC_ERROR, RESULT_OK});
                   codes.push_back(RESULT_END_OF_ARCHIVE);
                   return codes;
                 }(),
                 [] {
                   std::vector<std::string> entries;
                   for (int i = 0; i < 8; ++i) entries.insert(entries.end(), {"PaxHeaders/f", kUnwritten, "ok" + std::to_string(i) + ".txt"});
                   return entries;
                 }()},
        // Real sizes of 4 GiB - 1 and 1 TiB in a few stored bytes.
        WalkCase{"sparse-over-limit.tar", {RESULT_TOO_LARGE, RESULT_OK, RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {kUnwritten, "PaxHeaders/f", kUnwritten, "after.txt"}, kNone, nullptr, 1000}));

}  // namespace
}  // namespace kestrel::test
