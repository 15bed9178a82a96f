/*
 * Turns an archive entry name into path components below the output directory. A leading drive and
 * root are dropped, the name is split on '/' or '\', empty, "." and ".." parts are dropped, and
 * control bytes become '_'; changed records the meaningful alterations.
 */
#include "tools/safe_name.h"

#include <cctype>

#include "tools/name_text.h"

namespace kestrel::tools {
namespace {

constexpr char kControlReplacement = '_';

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Control characters of the ANSI code page, C1 ones included.
bool IsControl(char c) {
  // Converts the single byte through the ANSI code page. It counts as control when Printable
  // alters it, and a byte that converts to nothing does not count.
  const std::wstring wide = AnsiToWide(std::string(1, c));
  return !wide.empty() && Printable(wide) != wide;
}

bool StartsWithDrive(const std::string& name) {
  return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

}  // namespace

SafeName MakeSafeName(const std::string& entry_name) {
  SafeName safe;
  size_t start = 0;
  if (StartsWithDrive(entry_name)) {
    start = 2;
    safe.changed = true;
  }
  // A separator at the start, or right after a drive, marks a root.
  if (start < entry_name.size() && IsSeparator(entry_name[start])) safe.changed = true;

  std::string component;
  const auto finish_component = [&] {
    // ".." is dropped, not followed. For example, "a/../b" gives ["a", "b"] with changed set.
    if (component == "..") {
      safe.changed = true;
    } else if (!component.empty() && component != ".") {
      safe.components.push_back(component);
    }
    component.clear();
  };
  for (size_t i = start; i < entry_name.size(); ++i) {
    const char c = entry_name[i];
    if (IsSeparator(c)) {
      finish_component();
    } else if (IsControl(c)) {
      component += kControlReplacement;
      safe.changed = true;
    } else {
      component += c;
    }
  }
  finish_component();
  return safe;
}

}  // namespace kestrel::tools
