// Code page conversions against python3's standard codecs, whose tables the
// fixture builder writes. The POSIX stand-ins must match them exactly; the
// Windows services must match them wherever the target page has the
// character, and may put a similar one (best fit) where it has not.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

#ifdef _WIN32
constexpr bool kSystemConversions = true;
#else
constexpr bool kSystemConversions = false;
#endif

constexpr char kMissing = '?';

// The standard mapping from one page to another, or "" when the pages in
// force are not among those tabled.
std::string OracleTable(int from, int to) {
  const std::string path =
      Fixture("cp" + std::to_string(from) + "-to-cp" + std::to_string(to) + ".bin");
  return FileExists(path) ? ReadFile(path) : "";
}

TEST(Codepage, BuiltWithTheConfiguredPages) {
  if (kSystemConversions) GTEST_SKIP() << "Windows uses the system's code pages, not the build's";
  EXPECT_EQ(platform::OemCodePage(), KESTREL_OEM_CODEPAGE);
  EXPECT_EQ(platform::AnsiCodePage(), KESTREL_ANSI_CODEPAGE);
}

TEST(Codepage, OemToAnsiMatchesTheStandardMappingsInPlace) {
  const std::string expected = OracleTable(platform::OemCodePage(), platform::AnsiCodePage());
  if (expected.empty()) GTEST_SKIP() << "no table for the code pages in force";
  ASSERT_EQ(expected.size(), 256u);
  std::string text;
  for (int b = 1; b < 256; ++b) text += static_cast<char>(b);
  platform::OemToCharA(text.c_str(), text.data());
  std::string best_fits;
  for (int b = 1; b < 256; ++b) {
    const char got = text[b - 1];
    if (kSystemConversions && expected[b] == kMissing && got != kMissing) {
      best_fits += " " + std::to_string(b) + "->" + std::to_string(static_cast<unsigned char>(got));
      continue;
    }
    EXPECT_EQ(got, expected[b]) << "OEM byte " << b;
  }
  if (!best_fits.empty()) RecordProperty("best_fits", best_fits);
}

TEST(Codepage, WideToAnsiPutsQuestionMarksForCharactersWithoutAnyLikeness) {
  char out[32];
  EXPECT_EQ(platform::WideCharToAnsi(L"Gr\u00fc\u00dfe \u20ac", out, sizeof out), 8u);
  if (platform::AnsiCodePage() == 1252) {
    EXPECT_STREQ(out, "Gr\xfc\xdf" "e \x80");
  }
  EXPECT_EQ(platform::WideCharToAnsi(L"\u65e5\u672c.txt", out, sizeof out), 7u);
  EXPECT_STREQ(out, "??.txt");
  EXPECT_EQ(platform::WideCharToAnsi(L"too long", out, 4), 0u) << "does not fit";
  EXPECT_NE(std::memchr(out, '\0', 4), nullptr) << "left terminated";
  if (!kSystemConversions) {
    EXPECT_STREQ(out, "too");
  }
}

// A letter the ANSI page lacks but resembles one it has: the stand-in gives
// '?', Windows its best fit.
TEST(Codepage, WideToAnsiOfALetterWithALikeness) {
  if (platform::AnsiCodePage() != 1252) GTEST_SKIP() << "the expected bytes are those of code page 1252";
  char out[8];
  ASSERT_EQ(platform::WideCharToAnsi(L"\u0100", out, sizeof out), 2u);  // A with macron
  EXPECT_STREQ(out, kSystemConversions ? "A" : "?");
}

struct Utf8Case {
  const char* utf8;
  const char* ansi;  // in code page 1252
  bool exact_on_windows;  // the services' handling of this damage is theirs
};

// Each maximal ill-formed part is one '?', in place, never past the end.
TEST(Codepage, Utf8ToAnsiInPlaceWithOneQuestionMarkPerIllFormedPart) {
  if (platform::AnsiCodePage() != 1252) GTEST_SKIP() << "the expected bytes are those of code page 1252";
  const Utf8Case cases[] = {
      {"\xc6\x92-\xc3\xbc.txt", "\x83-\xfc.txt", true},
      {"\xe2\x82\xac \xe6\x97\xa5", "\x80 ?", true},
      {"\xf0\x9f\x98\x80", "?", false},        // beyond the wide characters' plane
      {"a\x80" "b", "a?b", true},                 // a stray continuation byte
      {"cut\xc3", "cut?", true},                  // a sequence cut by the end
      {"\xe6\x97.txt", "?.txt", false},          // cut short inside: one part
      {"\xc0\xaf", "??", false},                 // overlong
      {"\xed\xa0\x80", "???", false},           // a surrogate
      {"\xf4\x90\x80\x80", "????", false},     // past U+10FFFF
      {"\xff\xfe", "??", true},
  };
  for (const Utf8Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.utf8);
    const size_t written = platform::Utf8ToAnsi(buffer, buffer, sizeof buffer);
    EXPECT_NE(written, 0u) << c.utf8;
    if (!kSystemConversions || c.exact_on_windows) {
      EXPECT_STREQ(buffer, c.ansi) << c.utf8;
      EXPECT_EQ(written, std::strlen(c.ansi) + 1) << c.utf8;
    }
  }
  char out[4];
  EXPECT_EQ(platform::Utf8ToAnsi("\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc", out, sizeof out), 0u) << "does not fit";
  EXPECT_NE(std::memchr(out, '\0', sizeof out), nullptr) << "left terminated";
}

TEST(Codepage, AnsiToWideRoundTripsEveryDefinedByte) {
  const int page = platform::AnsiCodePage();
  const std::string identity = OracleTable(page, page);
  if (identity.empty()) GTEST_SKIP() << "no table for the ANSI code page in force";
  std::string ansi;
  for (int b = 1; b < 256; ++b) {
    if (identity[b] == static_cast<char>(b)) ansi += static_cast<char>(b);
  }
  wchar_t wide[300];
  ASSERT_EQ(platform::AnsiToWideChar(ansi.c_str(), wide, 300), ansi.size() + 1);
  char back[300];
  ASSERT_EQ(platform::WideCharToAnsi(wide, back, sizeof back), ansi.size() + 1);
  EXPECT_EQ(std::string(back), ansi);
}

}  // namespace
}  // namespace kestrel::test
