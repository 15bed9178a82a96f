// Every real archive in ../shared/fixtures/rar, walked to its end: each code
// is one the contract documents, every extracted file is one that unrar
// extracted too (tests/rar/make_fixtures.py), and nothing appears beside
// the archive. The damaged ones there (truncated, bad checks, no end block,
// missing or orphan volumes) are walked the same way, under the sanitizers
// in that build.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// Keeps the one 240 MB entry out; everything else is extracted (and unrar
// is held to the same limit in make_fixtures.py).
const unsigned kLimit = 32u << 20;
const size_t kMaxCalls = 64;

// The members of the archive's set: the files that share its first name part.
std::string SetPrefix(const std::string& name) { return name.substr(0, name.find('.')); }

const std::set<int> kDocumentedCodes = {
    RESULT_OK,      RESULT_END_OF_ARCHIVE, RESULT_ENCRYPTED,    RESULT_CRC_ERROR,
    RESULT_BAD_ARCHIVE, RESULT_TOO_LARGE,  RESULT_FAILURE,      RESULT_CREATE_ERROR,
    RESULT_OPEN_ERROR,  RESULT_NO_MEMORY,  RESULT_VOLUME_ORDER,
};

// Archives whose walk is worth pinning down exactly; "null" for no handle.
const std::map<std::string, std::vector<int>> kExpectedCodes = {
    {"not-a-rar.rar", {}},
    {"rar3-encrypted-headers-2files.rar", {}},
    {"rar3-encrypted-headers-6files.rar", {}},
    // Its only file header fails its check.
    {"rar3-bad-crc-field.rar", {}},
    {"rar3-solid-encrypted-headers.rar", {}},
    {"rar5-encrypted-headers.rar", {}},
    {"rar3-m3-6files.rar", {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar3-encrypted-partially.rar", {RESULT_ENCRYPTED, RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar3-encrypted-two-passwords.rar",
     {RESULT_OK, RESULT_ENCRYPTED, RESULT_OK, RESULT_ENCRYPTED, RESULT_END_OF_ARCHIVE}},
    // Passing over an encrypted entry of a solid stream needs the password:
    // the entries behind it are reported from their headers.
    {"rar3-solid-encrypted.rar",
     {RESULT_ENCRYPTED, RESULT_ENCRYPTED, RESULT_ENCRYPTED, RESULT_ENCRYPTED, RESULT_END_OF_ARCHIVE}},
    {"rar3-ppmd-lzss-switch.rar", {RESULT_TOO_LARGE, RESULT_END_OF_ARCHIVE}},
    {"rar3-missing-volumes.part1.rar", {RESULT_OK, RESULT_CRC_ERROR, RESULT_END_OF_ARCHIVE}},
    {"rar3-m3-vols.part01.rar", {RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar3-m3-vols.part06.rar", {RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar3-stored-vols-oldnaming.rar", {RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar3-stored-vols-oldnaming.r01", {RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar5-solid-vols.part01.rar",
     {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK, RESULT_OK,
      RESULT_END_OF_ARCHIVE}},
    {"rar3-truncated-data.rar", {RESULT_CRC_ERROR, RESULT_END_OF_ARCHIVE}},
    {"rar20-recovery-unix-owner.rar", {RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar3-symlink-unix.rar", {RESULT_OK, RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE}},
    // A hard link names another entry's data and holds none of its own.
    {"rar5-unicode.rar", {RESULT_OK, RESULT_FAILURE, RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar3-no-end-block.rar", {RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar3-sfx-zeroed-stub.sfx", {RESULT_OK, RESULT_OK, RESULT_END_OF_ARCHIVE}},
    {"rar5-sfx-win32.exe", {RESULT_OK, RESULT_END_OF_ARCHIVE}},
};

// unrar cannot create a file under the first entry's name (unpaired
// surrogates), so it has nothing to compare with.
const std::set<std::string> kNoReference = {"rar3-unicode-name-cyrillic.rar"};

const std::set<std::string> kSolidLaterVolumes = {
    "rar5-solid-vols.part02.rar", "rar5-solid-vols.part03.rar", "rar5-solid-vols.part04.rar"};

TEST(RarSharedFixtures, EveryArchiveWalksSafelyAndMatchesUnrar) {
  const std::string shared = SharedFixtureDir("rar");
  if (shared.empty()) GTEST_SKIP() << "../shared/fixtures/rar is absent";
  size_t walked = 0;
  for (const std::string& name : ListDirectory(shared)) {
    if (name.find(".md") != std::string::npos) continue;
    SCOPED_TRACE(name);
    ScratchDir sets;
    for (const std::string& member : ListDirectory(shared)) {
      if (SetPrefix(member) == SetPrefix(name)) WriteFile(sets / member, ReadFile(shared + "/" + member));
    }
    const std::vector<std::string> before = ListDirectory(sets.path());
    ScratchDir temp;
    const WalkResult walk = WalkArchive(kRarExports, sets / name, temp.path(), kLimit, kMaxCalls);
    ++walked;
    EXPECT_EQ(ListDirectory(sets.path()), before) << "nothing is created beside the archive";
    EXPECT_TRUE(ListDirectory(temp.path()).empty());

    const auto expected = kExpectedCodes.find(name);
    if (expected != kExpectedCodes.end() && expected->second.empty()) {
      EXPECT_FALSE(walk.opened);
      continue;
    }
    ASSERT_TRUE(walk.opened);
    EXPECT_TRUE(walk.closed);
    if (expected != kExpectedCodes.end()) {
      EXPECT_EQ(Codes(walk), expected->second);
    }
    for (const Step& step : walk.steps) EXPECT_TRUE(kDocumentedCodes.count(step.code)) << step.code;
    if (kSolidLaterVolumes.count(name)) {
      EXPECT_EQ(Codes(walk), std::vector<int>(kMaxCalls, RESULT_VOLUME_ORDER));
      continue;
    }
    ASSERT_FALSE(walk.steps.empty());
    EXPECT_EQ(walk.steps.back().code, RESULT_END_OF_ARCHIVE) << "every walk comes to its end";

    if (kNoReference.count(name)) continue;
    // What unrar extracted (make_fixtures.py): files by content, links by
    // their targets, as a link entry's file holds its target.
    std::multiset<std::string> unrar_files;
    for (const auto& file : ReferenceFiles("shared/" + name)) unrar_files.insert(file.second);
    for (const Step& step : walk.steps) {
      if (step.code != RESULT_OK || step.data.empty()) continue;
      const auto match = unrar_files.find(step.data);
      EXPECT_NE(match, unrar_files.end()) << step.entry << ": not what unrar extracts";
      if (match != unrar_files.end()) unrar_files.erase(match);
    }
  }
  EXPECT_GT(walked, 60u);
}

}  // namespace
}  // namespace kestrel::test
