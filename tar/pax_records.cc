/*
 * Parses the records of pax extended headers and folds them into PaxValues. ForEachPaxRecord walks
 * the length-prefixed records and hands each keyword and value to a callback, stopping at the
 * first malformed one. PaxValues::Take uses it to store path, linkpath and size, and, only for a
 * file's own header, the GNU.sparse keywords. Offset and numbytes records build the 0.0 region
 * list through TakeRegionRecord, which pairs each numbytes with the offset before it.
 * EffectivePaxValue then picks an entry's own value over the global one.
 */
#include "tar/pax_records.h"

#include <cstring>

#include "tar/numeric_field.h"

namespace kestrel::tar {
namespace {

constexpr size_t kMaxLengthDigits = 18;
constexpr std::string_view kSparsePrefix = "GNU.sparse.";
constexpr int64_t kLengthPending = -1;

// The field a keyword of a GNU sparse file sets; none for the 0.0 form's
// region records.
std::optional<std::string>* SparseField(PaxSparseValues& sparse, std::string_view key) {
  if (key == "major") return &sparse.major;
  if (key == "minor") return &sparse.minor;
  if (key == "name") return &sparse.name;
  if (key == "realsize") return &sparse.realsize;
  if (key == "size") return &sparse.size;
  if (key == "numblocks") return &sparse.numblocks;
  if (key == "map") return &sparse.map;
  return nullptr;
}

void TakeRegionRecord(PaxSparseValues& sparse, std::string_view key, std::string_view value) {
  int64_t number = 0;
  if (!ParseDecimal(value.data(), value.size(), &number)) {
    sparse.regionsMalformed = true;
  } else if (key == "offset") {
    // A region beyond the cap marks the list malformed instead of growing it.
    if (sparse.regions.size() >= kMaxSparseChunks) sparse.regionsMalformed = true;
    else sparse.regions.push_back({number, kLengthPending});
  } else if (sparse.regions.empty() || sparse.regions.back().length != kLengthPending) {
    sparse.regionsMalformed = true;
  } else {
    sparse.regions.back().length = number;
  }
}

}  // namespace

void ForEachPaxRecord(const char* data, size_t size,
                      const std::function<void(std::string_view keyword, std::string_view value)>& visit) {
  size_t at = 0;
  while (at < size) {
    size_t digits = 0;
    // Example: "30 path=a/b..." stops at the blank after two digits, so the length read is 30.
    while (at + digits < size && digits <= kMaxLengthDigits && data[at + digits] >= '0' && data[at + digits] <= '9') {
      ++digits;
    }
    int64_t length = 0;
    if (!ParseDecimal(data + at, digits, &length) || at + digits >= size || data[at + digits] != ' ') return;
    // The length, a blank, at least "k=" and the line feed.
    if (length < static_cast<int64_t>(digits) + 4 || static_cast<uint64_t>(length) > size - at) return;
    const std::string_view record(data + at, static_cast<size_t>(length));
    if (record.back() != '\n') return;
    // The body drops the length, its blank and the line feed. For "5 k=\n", digits is 1, giving
    // substr(2, 2), which is "k=".
    const std::string_view body = record.substr(digits + 1, record.size() - digits - 2);
    const size_t equals = body.find('=');
    // An empty value is passed on; only an empty keyword or a missing '=' stops the walk.
    if (equals == std::string_view::npos || equals == 0) return;
    visit(body.substr(0, equals), body.substr(equals + 1));
    at += record.size();
  }
}

void PaxValues::Take(const char* data, size_t length, bool global) {
  bool regions_restarted = false;
  ForEachPaxRecord(data, length, [&](std::string_view keyword, std::string_view value) {
    if (keyword == "path") {
      path = std::string(value);
    } else if (keyword == "linkpath") {
      linkpath = std::string(value);
    } else if (keyword == "size") {
      size = std::string(value);
    } else if (!global && keyword.substr(0, kSparsePrefix.size()) == kSparsePrefix) {
      const std::string_view key = keyword.substr(kSparsePrefix.size());
      if (key == "offset" || key == "numbytes") {
        // The first region record of this header discards the regions of earlier headers, so a map
        // is replaced as a whole, not appended to.
        if (!regions_restarted) {
          sparse.regions.clear();
          sparse.regionsMalformed = false;
          regions_restarted = true;
        }
        TakeRegionRecord(sparse, key, value);
      } else if (std::optional<std::string>* field = SparseField(sparse, key)) {
        *field = std::string(value);
      }
    }
  });
}

const std::string* EffectivePaxValue(const std::optional<std::string>& own, const std::optional<std::string>& global) {
  const std::optional<std::string>& value = own ? own : global;
  // An own value of "" is chosen over a global "a/b" and yields nullptr; an empty own value never
  // falls back to the global one.
  return value && !value->empty() ? &*value : nullptr;
}

}  // namespace kestrel::tar
