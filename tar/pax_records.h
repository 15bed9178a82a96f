// Extended header records of the pax format, "LENGTH KEYWORD=VALUE\n" with
// the length counting the whole record in decimal, and what they say of
// the entries they describe.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tar/sparse_map.h"

namespace kestrel::tar {

// Calls visit with each record's keyword and value, up to the first
// malformed record (a length that is no decimal number, is too short or
// runs past the data, a record not ended by a line feed, a record without
// '=' or with an empty keyword); that one and every record behind it are
// dropped, as the standard tools drop them.
void ForEachPaxRecord(const char* data, size_t size,
                      const std::function<void(std::string_view keyword, std::string_view value)>& visit);

// What GNU tar records of a sparse file: its form (major, minor), real
// name and size, and its map, as one list (0.1) or in offset and numbytes
// records one behind the other (0.0).
struct PaxSparseValues {
  std::optional<std::string> major, minor, name, realsize, size, numblocks, map;
  // The 0.0 form's regions; a region still waiting for its length has a
  // length of -1.
  std::vector<SparseChunk> regions;
  // A region record that is no number, a length before its offset, or more
  // regions than a map may have.
  bool regionsMalformed = false;

  bool Present() const {
    return major || minor || realsize || size || numblocks || map || !regions.empty() || regionsMalformed;
  }
};

// The fields that extended records replace, as one extended header, or the
// global headers taken together, set them. A keyword with an empty value
// gives the header's own field back (and, in a file's own extended header,
// overrides a global value).
struct PaxValues {
  std::optional<std::string> path, linkpath, size;
  // Only a file's own extended header describes a sparse file.
  PaxSparseValues sparse;

  // The records of one extended header: later ones win over earlier ones,
  // and over what earlier headers said, keyword by keyword (the regions of
  // a sparse map as a whole).
  void Take(const char* data, size_t length, bool global);
};

// The value that applies to an entry: its own header's if given, else the
// global one; none when the one that applies is empty.
const std::string* EffectivePaxValue(const std::optional<std::string>& own, const std::optional<std::string>& global);

}  // namespace kestrel::tar
