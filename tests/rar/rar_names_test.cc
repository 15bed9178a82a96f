// Reported names: 8-bit names converted from OEM to ANSI as stored, Unicode
// names cleaned of what leads out of their folder and converted when the
// ANSI code page can hold them.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "rar/rar_names.h"
#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

void ExpectReportedNames() {
  ScratchDir temp;
  const WalkResult walk = WalkArchive(kRarExports, Fixture("names.rar"), temp.path());
  ASSERT_TRUE(walk.opened);
  const std::vector<std::string> expected = {
      "caf\xE9.txt",         // OEM 0x82 is ANSI 0xE9
#ifdef _WIN32
      "+\xE9.txt",  // OEM 0xC3, a box-drawing piece, has a look-alike in the system's ANSI 1252
#else
      "?\xE9.txt",  // OEM 0xC3 has no place in ANSI 1252, whatever UTF-8 makes of 0xC3 0x82
#endif
      "..\\..\\up.txt",      // an 8-bit name is reported as stored
      "x\xE9.txt",           // the Unicode names are cleaned
#ifdef _WIN32
      "C_\\dir\\\xE9.txt",  // the Windows library makes a stored drive ("C:") a folder
#else
      "dir\\\xE9.txt",
#endif
      "s\xE9.txt",
      "d\xE9t.txt",
      "..hidden\xE9",
      "??.txt",              // Cyrillic has no place in ANSI 1252
      std::string(1023, 'n'),
  };
  ASSERT_EQ(walk.steps.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(walk.steps[i].code, RESULT_OK) << i;
    EXPECT_EQ(walk.steps[i].entry, expected[i]) << i;
  }
  EXPECT_EQ(walk.steps.back().code, RESULT_END_OF_ARCHIVE);
}

// The library decodes 8-bit names with the C runtime's conversions, which
// follow the process's locale; the names reported do not.
TEST(RarNames, ReportedAsTheHostExpectsThemUnderEveryLocale) {
  if (KESTREL_OEM_CODEPAGE != 437 || KESTREL_ANSI_CODEPAGE != 1252) {
    GTEST_SKIP() << "expectations written for OEM 437 and ANSI 1252";
  }
  struct HostLocale {
    const std::string name = std::setlocale(LC_ALL, nullptr);
    ~HostLocale() { std::setlocale(LC_ALL, name.c_str()); }
  } host_locale;
#ifdef _WIN32
  const char* const locales[] = {"C", ".OCP"};  // the runtime there knows no UTF-8 locale
#else
  const char* const locales[] = {"C", "C.UTF-8"};
#endif
  for (const char* locale : locales) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    SCOPED_TRACE(locale);
    ExpectReportedNames();
  }
}

TEST(RarNames, CleanArchivedPath) {
  const struct {
    const wchar_t* stored;
    const wchar_t* cleaned;
  } cases[] = {
      {L"..\\..\\x.txt", L"x.txt"},
      {L"a/../b/../c.txt", L"c.txt"},
      {L"C:\\dir\\x.txt", L"dir\\x.txt"},
      {L"C:D:x.txt", L"x.txt"},
      {L"\\\\server\\share\\dir\\x.txt", L"dir\\x.txt"},
      {L"\\\\server", L"server"},
      {L".\\a.txt", L"a.txt"},
      {L"./.././a.txt", L"a.txt"},
      {L"..hidden", L"..hidden"},
      {L"dir\\..name", L"dir\\..name"},
      {L"..", L".."},
      {L"", L""},
  };
  for (const auto& c : cases) {
    wchar_t name[rar::kNameUnitsCapacity];
    std::wcsncpy(name, c.stored, rar::kNameUnitsCapacity);
    rar::CleanArchivedPath(name, rar::kNameUnitsCapacity);
    EXPECT_EQ(std::wstring(name), std::wstring(c.cleaned)) << std::wstring(c.stored).size();
  }
}

TEST(RarNames, IsUsableName) {
  EXPECT_TRUE(rar::IsUsableName("dir\\x.txt"));
  EXPECT_TRUE(rar::IsUsableName("C:x"));
  EXPECT_FALSE(rar::IsUsableName(""));
  EXPECT_FALSE(rar::IsUsableName("abc:x"));
  for (const char* bad : {"a?b", "a*b", "a<b", "a>b", "a|b", "a\"b"}) EXPECT_FALSE(rar::IsUsableName(bad)) << bad;
}

}  // namespace
}  // namespace kestrel::test
