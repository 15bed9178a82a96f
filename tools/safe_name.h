// Turning an entry name from a hostile archive into a relative path that
// stays below the output directory.
#pragma once

#include <string>
#include <vector>

namespace kestrel::tools {

struct SafeName {
  // The path's components, in the ANSI code page: none is empty, "." or
  // "..", none holds a separator or a control character.
  std::vector<std::string> components;
  // Whether anything of meaning was dropped or replaced: a drive, a root,
  // a ".." step, control characters. Separators ('\' as '/', doubled, a
  // trailing one) and "." steps are only tidied.
  bool changed = false;
};

// Both '/' and '\' separate; a leading drive ("C:") and root are dropped,
// and ".." steps are dropped rather than followed. The result may be empty.
SafeName MakeSafeName(const std::string& entry_name);

}  // namespace kestrel::tools
