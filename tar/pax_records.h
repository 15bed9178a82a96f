// Extended header records of the pax format, "LENGTH KEYWORD=VALUE\n" with
// the length counting the whole record in decimal, and what they say of
// the entries they describe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::tar {

struct PaxRecord {
  std::string keyword;
  std::string value;
};

// The records up to the first malformed one (a length that is no decimal
// number, is too short or runs past the data, a record not ended by a line
// feed, a record without '=' or with an empty keyword); that one and every
// record behind it are dropped, as the standard tools drop them.
std::vector<PaxRecord> ParsePaxRecords(const char* data, size_t size);

// What GNU tar records of a sparse file: its form (major, minor), real
// name and size, and its map, as one list (0.1) or in offset and numbytes
// records one behind the other (0.0).
struct PaxSparseValues {
  std::optional<std::string> major, minor, name, realsize, size, numblocks, map;
  std::vector<PaxRecord> regions;

  bool Present() const {
    return major || minor || realsize || size || numblocks || map || !regions.empty();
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

  // Later records win over earlier ones, record by record.
  void Take(const std::vector<PaxRecord>& records, bool global);
};

// The value that applies to an entry: its own header's if given, else the
// global one; none when the one that applies is empty.
const std::string* EffectivePaxValue(const std::optional<std::string>& own, const std::optional<std::string>& global);

}  // namespace kestrel::tar
