#include "tar/pax_records.h"

#include <cstring>

#include "tar/numeric_field.h"

namespace kestrel::tar {
namespace {

constexpr size_t kMaxLengthDigits = 18;
constexpr char kSparsePrefix[] = "GNU.sparse.";

// The field a keyword of a GNU sparse file sets; none for the 0.0 form's
// region records, which are kept in order.
std::optional<std::string>* SparseField(PaxSparseValues& sparse, const std::string& key) {
  if (key == "major") return &sparse.major;
  if (key == "minor") return &sparse.minor;
  if (key == "name") return &sparse.name;
  if (key == "realsize") return &sparse.realsize;
  if (key == "size") return &sparse.size;
  if (key == "numblocks") return &sparse.numblocks;
  if (key == "map") return &sparse.map;
  return nullptr;
}

}  // namespace

std::vector<PaxRecord> ParsePaxRecords(const char* data, size_t size) {
  std::vector<PaxRecord> records;
  size_t at = 0;
  while (at < size) {
    size_t digits = 0;
    while (at + digits < size && digits <= kMaxLengthDigits && data[at + digits] >= '0' && data[at + digits] <= '9') {
      ++digits;
    }
    int64_t length = 0;
    if (!ParseDecimal(data + at, digits, &length) || at + digits >= size || data[at + digits] != ' ') break;
    // The length, a blank, at least "k=" and the line feed.
    if (length < static_cast<int64_t>(digits) + 4 || static_cast<uint64_t>(length) > size - at) break;
    const char* record = data + at;
    const size_t record_size = static_cast<size_t>(length);
    if (record[record_size - 1] != '\n') break;
    const char* body = record + digits + 1;
    const size_t body_size = record_size - digits - 2;
    const void* equals = std::memchr(body, '=', body_size);
    if (equals == nullptr || equals == body) break;
    const size_t key_size = static_cast<size_t>(static_cast<const char*>(equals) - body);
    records.push_back({std::string(body, key_size), std::string(body + key_size + 1, body_size - key_size - 1)});
    at += record_size;
  }
  return records;
}

void PaxValues::Take(const std::vector<PaxRecord>& records, bool global) {
  for (const PaxRecord& record : records) {
    if (record.keyword == "path") {
      path = record.value;
    } else if (record.keyword == "linkpath") {
      linkpath = record.value;
    } else if (record.keyword == "size") {
      size = record.value;
    } else if (!global && record.keyword.compare(0, sizeof kSparsePrefix - 1, kSparsePrefix) == 0) {
      const std::string key = record.keyword.substr(sizeof kSparsePrefix - 1);
      if (key == "offset" || key == "numbytes") {
        sparse.regions.push_back({key, record.value});
      } else if (std::optional<std::string>* field = SparseField(sparse, key)) {
        *field = record.value;
      }
    }
  }
}

const std::string* EffectivePaxValue(const std::optional<std::string>& own, const std::optional<std::string>& global) {
  const std::optional<std::string>& value = own ? own : global;
  return value && !value->empty() ? &*value : nullptr;
}

}  // namespace kestrel::tar
