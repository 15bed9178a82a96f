// Whole walks over archives made by tar, cpio, ar, gzip, bzip2, compress
// and rpmbuild: result codes, names, and every extracted file against what
// the tools themselves extracted (tests/tar/make_fixtures.py).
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
  // Entries the tool does not extract as we do: pax and symbol-table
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
  for (const char* archive : {"ustar.tar", "ustar.tar.gz", "ustar.tar.bz2", "ustar.tar.Z"}) {
    cases.push_back({archive, Oks(7), kUstarEntries, kEntries, "ustar.tar", kNoLimit, hard_link});
  }
  const std::vector<std::string> pax_entries = {"./PaxHeaders/docs", "docs/PaxHeaders/readme.txt", "docs/readme.txt"};
  for (const char* archive : {"pax.tar", "pax.tar.gz", "pax.tar.bz2", "pax.tar.Z"}) {
    cases.push_back({archive, Oks(18), pax_entries, kEntries, "pax.tar", kNoLimit,
                     {"./PaxHeaders/docs", "docs/PaxHeaders/readme.txt"}});
  }
  for (const char* format : {"newc", "crc"}) {
    const std::string base = std::string(format) + ".cpio";
        const char* suffixes[] = {"", ".gz", ".bz2", ".Z"};
    for (int i = 0; i < 4; ++i) {
      cases.push_back({base + suffixes[i], Oks(4), kCpioEntries, kEntries});
    }
  }
  cases.push_back({"gnu.a", Oks(5), kArEntries, kEntries, nullptr, kNoLimit, {"root0"}});
  cases.push_back({"gnu.a.gz", Oks(5), kArEntries, kEntries, nullptr, kNoLimit, {"root0"}});
  cases.push_back({"gnu.a.bz2", Oks(5), kArEntries, kEntries, nullptr, kNoLimit, {"root0"}});
  cases.push_back({"gnu.a.Z", Oks(5), kArEntries, kEntries, nullptr, kNoLimit, {"root0"}});
  // Refused entries are skipped in every stream.
  const std::vector<int> limited = {RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_TOO_LARGE, RESULT_OK,
                                    RESULT_TOO_LARGE, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE};
  for (const char* archive : {"gnu.tar.gz", "gnu.tar.bz2", "gnu.tar.Z"}) {
    cases.push_back({archive, limited, {std::string(4095, '#'), "empty.txt", "block512.bin"}, kEntries, "gnu.tar",
                     1000});
  }
  cases.push_back({"sample-gzip.rpm", Oks(2), {"./opt/kestrel/one.txt", "./opt/kestrel/sub/two.bin"}, kEntries});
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
        WalkCase{"notes.txt.bz2", Oks(1), {"notes.txt"}, kMember},
        WalkCase{"two-streams.bz2", Oks(1), {"two-streams"}, kMember},
        WalkCase{"notes.txt.Z", Oks(1), {"notes.txt"}, kMember},
        WalkCase{"header-only.Z", Oks(1), {"header-only"}, kMember},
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
        WalkCase{"ar-table-beyond-limit.a", Oks(2), {"short_name.txt", "/1500"}, kNone, nullptr, 1000},
        WalkCase{"ar-huge-table.a.gz", Oks(3), {"first.txt", "/4194301", "/5242891"}},
        // No space in the header: the name is the 16-byte name field.
        WalkCase{"ar-no-space.a", {RESULT_OK, RESULT_OK, RESULT_FAILURE, RESULT_END_OF_ARCHIVE},
                 {"ok.txt", std::string(16, 'N')}},
        WalkCase{"ar-5000-name.a", Oks(1), {std::string(4095, 'n')}}));

}  // namespace
}  // namespace kestrel::test
