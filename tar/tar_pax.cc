// Extended headers of the pax format in the tar branch: an 'x' header's
// records describe the entry behind it, a 'g' header's every later entry.
// Both headers are still delivered as entries with their data.
#include <string>

#include "tar/archive_reader.h"
#include "tar/numeric_field.h"
#include "tar/tar_exception.h"
#include "tar/tar_header.h"

namespace kestrel::tar {
namespace {

// Real extended headers hold a few names and numbers, or the map of a
// sparse file; a larger one is delivered but not applied.
constexpr int64_t kMaxPaxHeaderSize = 4 * 1024 * 1024;
constexpr int32_t kTypeHardLink = '1';

// A name with a zero byte ends there, as every C string does.
std::string TextBeforeZero(const std::string& value) { return value.substr(0, value.find('\0')); }

}  // namespace

void CArchiveReader::ReadPaxHeader(const CEntryStatus& header, bool global) {
  if (header.size > kMaxPaxHeaderSize) return;
  std::string data(static_cast<size_t>(header.size), '\0');
  const int wanted = static_cast<int>(header.size);
  const int got = ReadStream(data.data(), wanted);
  PushBack(data.data(), got > 0 ? static_cast<size_t>(got) : 0);
  // Cut short: the entry's delivery reports the damage.
  if (got != wanted) return;
  (global ? global_pax_ : pending_pax_).Take(data.data(), data.size(), global);
}

void CArchiveReader::ApplyPax(CEntryStatus& entry) {
  const PaxValues own = std::move(pending_pax_);
  pending_pax_ = PaxValues();
  if (const std::string* path = EffectivePaxValue(own.path, global_pax_.path)) entry.name = TextBeforeZero(*path);
  if (const std::string* link = EffectivePaxValue(own.linkpath, global_pax_.linkpath)) {
    entry.linkname = TextBeforeZero(*link);
  }
  if (const std::string* size = EffectivePaxValue(own.size, global_pax_.size)) {
    int64_t value = 0;
    if (!ParseDecimal(size->data(), size->size(), &value) || value >= kMaxTarEntrySize) {
      RejectHeader("bad size in extended header", TARERR_HEADER_CHECK);
    }
    // A hard link's data is its target's, whatever the records say; an old
    // sparse header's own map has set the sizes.
    if (entry.typeflag != kTypeHardLink && !entry.sparse) entry.size = value;
  }
  if (own.sparse.Present() && !entry.sparse) ApplyPaxSparse(own.sparse, entry);
  if (own.sparse.name && !own.sparse.name->empty()) entry.name = TextBeforeZero(*own.sparse.name);
}

}  // namespace kestrel::tar
