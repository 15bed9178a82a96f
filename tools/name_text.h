// Entry names are byte strings in the ANSI code page; people and JSON readers
// want Unicode. The code-page step is the platform layer's; this adds the
// UTF-8 form.
#pragma once

#include <string>

namespace kestrel::tools {

// Through the platform layer's ANSI code page.
std::wstring AnsiToWide(const std::string& ansi);
std::string WideToUtf8(const std::wstring& wide);
std::string AnsiToUtf8(const std::string& ansi);

// Control characters (C0, DEL and C1) replaced by '?': a name from an archive
// must not steer the terminal it is shown on.
std::wstring Printable(std::wstring text);

// Bytes from the system (paths) as valid UTF-8: well-formed sequences stay,
// every other byte becomes U+FFFD.
std::string ValidUtf8(const std::string& bytes);

}  // namespace kestrel::tools
