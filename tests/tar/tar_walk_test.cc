// Whole walks over archives made by tar, cpio, ar, gzip, bzip2, compress
// and rpmbuild: result codes, names, and every extracted file against the
// tools' own extraction.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

const unsigned kNoLimit = 0xFFFFFFFFu;
const std::string kUnwritten(4095, '#');

// How the standard tools extract an archive into a folder ({a} the archive,
// {d} the folder); lone members go to {d}/member.
const char* const kTarTool = "tar -xf {a} -C {d}";
const char* const kCpioTool = "cd {d} && cpio -idm --quiet < {a}";
const char* const kCpioGzipTool = "cd {d} && gzip -dc {a} | cpio -idm --quiet";
const char* const kCpioBzip2Tool = "cd {d} && bzip2 -dc {a} | cpio -idm --quiet";
const char* const kCpioCompressTool = "cd {d} && compress -dc < {a} | cpio -idm --quiet";
const char* const kArTool = "cd {d} && ar x {a}";
const char* const kArGzipTool = "cd {d} && gzip -dc {a} > x.a && ar x x.a && rm x.a";
const char* const kArBzip2Tool = "cd {d} && bzip2 -dc {a} > x.a && ar x x.a && rm x.a";
const char* const kArCompressTool = "cd {d} && compress -dc < {a} > x.a && ar x x.a && rm x.a";
const char* const kBsdtarTool = "cd {d} && bsdtar -xf {a}";
const char* const kRpmTool = "cd {d} && rpm2cpio {a} | cpio -idm --quiet";
const char* const kGunzip = "gzip -dc {a} > {d}/member";
const char* const kBunzip2 = "bzip2 -dc {a} > {d}/member";
const char* const kUncompress = "compress -dc < {a} > {d}/member";

struct WalkCase {
  std::string archive;
  std::vector<int> codes;
  std::vector<std::string> entries;  // entry-name buffer per non-final step
  const char* tool = nullptr;        // extracts the expected data; none: data not compared
  const char* tool_archive = nullptr;  // what the tool extracts, when not the archive itself
  unsigned limit = kNoLimit;
  // Entries the tool does not extract as we do: pax headers, symbol-table
  // members, hard links (delivered empty).
  std::set<std::string> not_compared = {};
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.archive << " limit " << c.limit; }

std::string Replace(std::string text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

std::string ToolPath(const std::string& folder, const std::string& entry) {
  if (entry.rfind("./", 0) == 0) return folder + "/" + entry.substr(2);
  return folder + "/" + entry;
}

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
  WalkCase c{archive, {}, {}, kTarTool, tool_archive, limit};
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
  ScratchDir expected;
  if (c.tool != nullptr) {
    const std::string source = Fixture(c.tool_archive != nullptr ? std::string(c.tool_archive) : c.archive);
    test::Run(Replace(Replace(c.tool, "{a}", Quoted(source)), "{d}", Quoted(expected.path())));
  }
  const WalkResult walk = WalkArchive(kTarExports, Fixture(c.archive), temp.path(), c.limit);
  ASSERT_TRUE(walk.opened);
  EXPECT_EQ(Codes(walk), c.codes);
  for (size_t i = 0; i + 1 < walk.steps.size() && i < c.entries.size(); ++i) {
    const Step& step = walk.steps[i];
    EXPECT_EQ(step.entry, c.entries[i]) << "step " << i;
    if (step.code == RESULT_TOO_LARGE) {
      EXPECT_FALSE(step.has_file) << "step " << i << " kept its file";
    }
    if (step.code != RESULT_OK || c.tool == nullptr || c.not_compared.count(step.entry) != 0) continue;
    const bool lone = std::string(c.tool).find("/member") != std::string::npos;
    const std::string tool_file = lone ? expected / "member" : ToolPath(expected.path(), step.entry);
    ASSERT_TRUE(FileExists(tool_file)) << step.entry;
    EXPECT_TRUE(step.data == ReadFile(tool_file)) << step.entry << ": " << step.data.size() << " bytes";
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
    cases.push_back({archive, Oks(8), GnuEntries(), kTarTool, "gnu.tar", kNoLimit, hard_link});
  }
  for (const char* archive : {"ustar.tar", "ustar.tar.gz", "ustar.tar.bz2", "ustar.tar.Z"}) {
    cases.push_back({archive, Oks(7), kUstarEntries, kTarTool, "ustar.tar", kNoLimit, hard_link});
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
    cases.push_back({archive, Oks(4), sparse_members, kTarTool, "sparse-gnu.tar"});
  }
  // The limit is held against the real size, not the stored one: 300000
  // and 2621540 bytes refused, 100000 bytes of hole admitted.
  WalkCase limited_sparse = PaxCase("sparse-1.0.tar", sparse_members, nullptr, 200000);
  limited_sparse.codes[1] = limited_sparse.codes[3] = RESULT_TOO_LARGE;
  limited_sparse.entries[1] = limited_sparse.entries[3] = kUnwritten;
  cases.push_back(limited_sparse);
  cases.push_back({"sparse-gnu.tar", {RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE},
                   {kUnwritten, kUnwritten, "hole.bin", "after.txt"}, kTarTool, nullptr, 200000});
  // Base 256: a real size of 9 GiB is refused whatever the limit.
  cases.push_back({"base256.tar", {RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE}, {kUnwritten, "after.txt"},
                   kTarTool});
  cases.push_back({"ustar-prefix.tar", Oks(1), {"prefix-" + std::string(120, 'p') + "/name.txt"}, kTarTool});
  for (const char* format : {"newc", "crc", "odc", "bin"}) {
    const std::string base = std::string(format) + ".cpio";
    const char* tools[] = {kCpioTool, kCpioGzipTool, kCpioBzip2Tool, kCpioCompressTool};
    const char* suffixes[] = {"", ".gz", ".bz2", ".Z"};
    for (int i = 0; i < 4; ++i) {
      cases.push_back({base + suffixes[i], Oks(4), kCpioEntries, tools[i]});
    }
  }
  cases.push_back({"bin-big-endian.cpio", Oks(4), kCpioEntries, kCpioTool});
  cases.push_back({"gnu.a", Oks(5), kArEntries, kArTool, nullptr, kNoLimit, {"root0"}});
  // BSD names: the stored name is the name, not data.
  const std::vector<std::string> bsd_entries = {"__.SYMDEF SORTED", "a_very_long_member_name.o", "odd", "short.txt",
                                                "pad.o"};
  cases.push_back({"bsd.a", Oks(5), bsd_entries, kBsdtarTool});
  cases.push_back({"bsd.a.gz", Oks(5), bsd_entries, kBsdtarTool, "bsd.a"});
  cases.push_back({"gnu.a.gz", Oks(5), kArEntries, kArGzipTool, nullptr, kNoLimit, {"root0"}});
  cases.push_back({"gnu.a.bz2", Oks(5), kArEntries, kArBzip2Tool, nullptr, kNoLimit, {"root0"}});
  cases.push_back({"gnu.a.Z", Oks(5), kArEntries, kArCompressTool, nullptr, kNoLimit, {"root0"}});
  // Refused entries are skipped in every stream.
  const std::vector<int> limited = {RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_TOO_LARGE, RESULT_OK,
                                    RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE};
  for (const char* archive : {"gnu.tar.gz", "gnu.tar.bz2", "gnu.tar.Z"}) {
    cases.push_back({archive, limited, {std::string(4095, '#'), "empty.txt", "block512.bin"}, kTarTool, "gnu.tar",
                     1000});
  }
  cases.push_back({"sample-gzip.rpm", Oks(2), {"./opt/kestrel/one.txt", "./opt/kestrel/sub/two.bin"}, kRpmTool});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Containers, TarWalkTest, testing::ValuesIn(ContainerCases()));

INSTANTIATE_TEST_SUITE_P(
    LoneMembers, TarWalkTest,
    testing::Values(
        WalkCase{"notes.txt.gz", Oks(1), {"notes.txt"}, kGunzip},
        WalkCase{"renamed.gz", Oks(1), {"data.bin"}, kGunzip},
        WalkCase{"REPORT.TXT.GZ", Oks(1), {"REPORT.TXT"}, kGunzip},
        // The header-CRC flag stops the header parse: no stored name.
        WalkCase{"header-crc.gz", Oks(1), {"header-crc"}, kGunzip},
        // The trailer counts the last member only; all members come out.
        WalkCase{"two-members.gz", Oks(1), {"two-members"}, kGunzip},
        WalkCase{"notes.txt.bz2", Oks(1), {"notes.txt"}, kBunzip2},
        WalkCase{"two-streams.bz2", Oks(1), {"two-streams"}, kBunzip2},
        WalkCase{"notes.txt.Z", Oks(1), {"notes.txt"}, kUncompress},
        WalkCase{"header-only.Z", Oks(1), {"header-only"}, kUncompress},
        // A recorded size over the limit is refused unread; whatever the
        // header says, the copy stops one byte past the limit and its file
        // is removed. The member's text is 30499 bytes long.
        WalkCase{"notes.txt.gz", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {kUnwritten}, nullptr, nullptr, 0},
        WalkCase{"notes.txt.bz2", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, nullptr, nullptr, 0},
        WalkCase{"notes.txt.Z", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, nullptr, nullptr, 0},
        WalkCase{"notes.txt.bz2", Oks(1), {"notes.txt"}, kBunzip2, nullptr, 30499},
        WalkCase{"notes.txt.bz2", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, nullptr, nullptr, 30498},
        WalkCase{"notes.txt.Z", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"notes.txt"}, nullptr, nullptr, 30498},
        WalkCase{"header-crc.gz", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"header-crc"}, nullptr, nullptr, 30498},
        WalkCase{"zeros.bz2", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"zeros"}, nullptr, nullptr, 1000},
        // The trailer counts only the last member, 4 bytes.
        WalkCase{"small-trailer.gz", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}, {"small-trailer"}, nullptr, nullptr,
                 1000},
        WalkCase{"small-trailer.gz", Oks(1), {"small-trailer"}, kGunzip},
        // A gzip stream that stops early is damaged, wherever the cut.
        WalkCase{"cut-in-data.gz", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"cut-in-data"}},
        WalkCase{"cut-in-trailer.gz", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"cut-in-trailer"}}));

const std::string kHugeName = [] {
  std::string name;
  for (int i = 0; i < 11; ++i) name += std::string(200, 'h') + "/";
  return name + "end.txt";
}();

INSTANTIATE_TEST_SUITE_P(
    EdgesAndDamage, TarWalkTest,
    testing::Values(
        WalkCase{"dir-and-file.tar", Oks(1), {"d/f"}, kTarTool},
        WalkCase{"limit.tar",
                 {RESULT_OK, RESULT_TOO_LARGE, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"limit/exact.bin", std::string(4095, '#'), "limit/small.bin"},
                 kTarTool,
                 nullptr,
                 1000},
        WalkCase{"limit.tar", {RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE},
                 {}, nullptr, nullptr, 0},
        // A long name beyond the record buffer is cut; the data is intact.
        WalkCase{"huge-name.tar", Oks(1), {kHugeName.substr(0, 1999)}, nullptr},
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
        WalkCase{"truncated.tar.gz", {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_FAILURE,
                                      RESULT_END_OF_ARCHIVE}, {}},
        // bzip2 decodes whole blocks: a cut single-block file yields
        // nothing, not even the first tar header, and is taken for a lone
        // member.
        WalkCase{"truncated.tar.bz2", {RESULT_FAILURE, RESULT_END_OF_ARCHIVE}, {"truncated.tar"}},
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
        WalkCase{"ar-table-beyond-limit.a", Oks(2), {"short_name.txt", "/1500"}, nullptr, nullptr, 1000},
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
        WalkCase{"pax-size.tar", Oks(3), {"PaxHeaders/f", "sized.txt", "after.txt"}, kTarTool, nullptr, kNoLimit,
                 {"PaxHeaders/f"}},
        WalkCase{"pax-global-size.tar", Oks(4), {"GlobalHead", "one.txt", "two.txt", "after.txt"}, kTarTool, nullptr,
                 kNoLimit, {"GlobalHead"}},
        // A global path until a later global header empties it (GNU tar
        // then takes the empty name itself).
        WalkCase{"pax-global-path.tar", Oks(5), {"GlobalHead", "global.txt", "GlobalHead", "two.txt", "after.txt"}},
        // An empty value in the file's own header gives the header's name.
        WalkCase{"pax-empty-path.tar", Oks(4), {"GlobalHead", "PaxHeaders/f", "own.txt", "global.txt"}},
        // A path holding a zero byte ends there.
        WalkCase{"pax-path-nul.tar", Oks(3), {"PaxHeaders/f", "evil.exe", "after.txt"}, kTarTool, nullptr, kNoLimit,
                 {"PaxHeaders/f"}},
        // A malformed record drops itself and what follows, as tar drops
        // them: the header's size 0 stands, and the data is no header.
        WalkCase{"pax-bad-length.tar", {RESULT_OK, RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"PaxHeaders/f", "short", kUnwritten, "after.txt"}, kTarTool, nullptr, kNoLimit, {"PaxHeaders/f"}},
        WalkCase{"pax-no-equals.tar", {RESULT_OK, RESULT_OK, RESULT_CRC_ERROR, RESULT_OK, RESULT_END_OF_ARCHIVE},
                 {"PaxHeaders/f", "short", kUnwritten, "after.txt"}, kTarTool, nullptr, kNoLimit, {"PaxHeaders/f"}},
        WalkCase{"pax-record-before-damage.tar", Oks(3), {"PaxHeaders/f", "short", "after.txt"}, kTarTool, nullptr,
                 kNoLimit, {"PaxHeaders/f"}},
        // A size that is no number, negative or beyond 63 bits is a damaged
        // header.
        WalkCase{"pax-size-overflow.tar", kPaxThenAfter, {"PaxHeaders/f", kUnwritten, "after.txt"}},
        WalkCase{"pax-size-negative.tar", kPaxThenAfter, {"PaxHeaders/f", kUnwritten, "after.txt"}},
        WalkCase{"pax-size-junk.tar", kPaxThenAfter, {"PaxHeaders/f", kUnwritten, "after.txt"}},
        // Over 4 MiB: delivered, not applied.
        WalkCase{"pax-huge-header.tar.gz", Oks(2), {"PaxHeaders/f", "plain.txt"}},
        WalkCase{"base256-size.tar", Oks(2), {"big-endian.bin", "after.txt"}, kTarTool},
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
                 {kUnwritten, "PaxHeaders/f", kUnwritten, "after.txt"}, nullptr, nullptr, 1000}));

}  // namespace
}  // namespace kestrel::test
