// Code page conversions against python3's standard codecs.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "tests/support/test_support.h"

namespace kestrel::test {
namespace {

// What the standard mappings say: for each byte, the byte itself read in
// the "from" code page and written in the "to" one, '?' when it has none.
std::string OracleTable(int from, int to) {
  ScratchDir dir;
  const std::string out = dir / "table";
  const std::string script =
      "import sys\n"
      "def char(b):\n"
      "    try: return bytes([b]).decode('cp" + std::to_string(from) + "')\n"
      "    except UnicodeDecodeError: return chr(b)\n"
      "def byte(c):\n"
      "    try: return c.encode('cp" + std::to_string(to) + "')\n"
      "    except UnicodeEncodeError: return b'?'\n"
      "open(sys.argv[1], 'wb').write(b''.join(byte(char(b)) for b in range(256)))\n";
  WriteFile(dir / "oracle.py", script);
  EXPECT_EQ(Run("python3 " + Quoted(dir / "oracle.py") + " " + Quoted(out)), 0);
  return ReadFile(out);
}

TEST(Codepage, BuiltWithTheConfiguredPages) {
  EXPECT_EQ(platform::OemCodePage(), KESTREL_OEM_CODEPAGE);
  EXPECT_EQ(platform::AnsiCodePage(), KESTREL_ANSI_CODEPAGE);
}

TEST(Codepage, OemToAnsiMatchesTheStandardMappingsInPlace) {
  const std::string expected = OracleTable(KESTREL_OEM_CODEPAGE, KESTREL_ANSI_CODEPAGE);
  ASSERT_EQ(expected.size(), 256u);
  std::string text;
  for (int b = 1; b < 256; ++b) text += static_cast<char>(b);
  platform::OemToCharA(text.c_str(), text.data());
  EXPECT_EQ(text, expected.substr(1));
}

TEST(Codepage, WideToAnsiPutsQuestionMarksForMissingCharacters) {
  char out[32];
  EXPECT_EQ(platform::WideCharToAnsi(L"Gr\u00fc\u00dfe \u20ac", out, sizeof out), 8u);
  if (KESTREL_ANSI_CODEPAGE == 1252) {
    EXPECT_STREQ(out, "Gr\xfc\xdf" "e \x80");
  }
  EXPECT_EQ(platform::WideCharToAnsi(L"\u65e5\u672c.txt", out, sizeof out), 7u);
  EXPECT_STREQ(out, "??.txt");
  EXPECT_EQ(platform::WideCharToAnsi(L"too long", out, 4), 0u) << "does not fit";
  EXPECT_STREQ(out, "too");
}

TEST(Codepage, AnsiToWideRoundTripsEveryDefinedByte) {
  const std::string identity = OracleTable(KESTREL_ANSI_CODEPAGE, KESTREL_ANSI_CODEPAGE);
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
