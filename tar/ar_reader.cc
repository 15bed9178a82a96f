// The ar branch of CArchiveReader::NextEntry: Unix ar archives with the
// GNU/System V conventions ("/" symbol table, "//" long-name table, "/N"
// names referring into that table) and the BSD one ("#1/N": the name's N
// bytes stand in front of the data and are counted in the size).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tar/archive_reader.h"
#include "tar/entry_data.h"
#include "tar/numeric_field.h"
#include "tar/tar_exception.h"

namespace kestrel::tar {
namespace {

constexpr int kSignatureSize = 8;
constexpr int kHeaderSize = 60;
constexpr size_t kNameFieldSize = 16;
constexpr size_t kMtimeOffset = 16;
constexpr size_t kUidOffset = 28;
constexpr size_t kGidOffset = 34;
constexpr size_t kModeOffset = 40;
constexpr size_t kSizeOffset = 48;
constexpr size_t kEndMarkerOffset = 58;
constexpr int32_t kArBlock = 2;
constexpr char kSymbolTableName[] = "/";
constexpr char kLongNameTableName[] = "//";
// The table is read in pieces and grows with what actually arrives, so a
// forged size cannot make it allocate more than the stream holds.
constexpr size_t kTableReadChunk = 64 * 1024;
// The most of a long-name table kept (the size limit, if smaller, bounds it
// further): real tables hold kilobytes, and a compressed one can claim
// gigabytes in a few of them.
constexpr uint32_t kLongNameTableCap = 4 * 1024 * 1024;
constexpr size_t kSizeFieldSize = 10;
constexpr char kBsdNamePrefix[] = "#1/";
// Real names are at most a path's length; a longer one is taken for damage.
constexpr int64_t kMaxBsdNameLength = 4096;

int32_t HeaderNumber(const char* header, size_t offset, int base) {
  return ParseLong(header + offset, kHeaderSize - offset, base);
}

// The text before the header's first space (or zero byte). A name field of
// sixteen other bytes runs on into the date field; with no space anywhere
// before the end marker, the name is the name field.
std::string MemberNameOf(const char* header) {
  for (size_t i = 0; i < kEndMarkerOffset; ++i) {
    if (header[i] == ' ' || header[i] == '\0') return std::string(header, i);
  }
  return std::string(header, kNameFieldSize);
}

bool HasEndMarker(const char* header) {
  return header[kEndMarkerOffset] == 0x60 && header[kEndMarkerOffset + 1] == 0x0A;
}

// Looking for the next member after a damaged header, the end marker alone
// turns up too often in text; a header also has a size field of decimal
// digits padded with spaces.
bool IsPlausibleArHeader(const char* header) {
  if (!HasEndMarker(header)) return false;
  const char* size = header + kSizeOffset;
  size_t digits = 0;
  while (digits < kSizeFieldSize && size[digits] >= '0' && size[digits] <= '9') ++digits;
  if (digits == 0) return false;
  for (size_t i = digits; i < kSizeFieldSize; ++i) {
    if (size[i] != ' ') return false;
  }
  return true;
}

// "/N" as sscanf's "/%d%n" matches it over the whole name; -1 otherwise.
int64_t LongNameOffset(const std::string& name) {
  if (name.size() < 2 || name[0] != '/') return -1;
  size_t i = 1;
  while (i < name.size() && IsBlank(name[i])) ++i;
  bool negative = false;
  if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
  const size_t first_digit = i;
  int64_t value = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    if (value <= INT32_MAX) value = value * 10 + (name[i] - '0');
  }
  if (i == first_digit || i != name.size() || negative) return -1;
  return value;
}

// N of a BSD "#1/N" name; -1 for any other name.
int64_t BsdNameLength(const std::string& name) {
  constexpr size_t kPrefixSize = sizeof kBsdNamePrefix - 1;
  int64_t length = -1;
  if (name.compare(0, kPrefixSize, kBsdNamePrefix) != 0 ||
      !ParseDecimal(name.data() + kPrefixSize, name.size() - kPrefixSize, &length)) {
    return -1;
  }
  return length;
}

}  // namespace

void CArchiveReader::ReadBsdName(CEntryStatus& entry, int64_t length) {
  if (length > entry.size || length > kMaxBsdNameLength) RejectHeader("bad BSD member name", TARERR_HEADER_CHECK);
  char name[kMaxBsdNameLength];
  const int wanted = static_cast<int>(length);
  if (ReadStream(name, wanted) != wanted) throw CTar32Exception("can't read tar header", TARERR_HEADER_READ);
  // Writers pad the name with zero bytes.
  entry.name.assign(name, strnlen(name, static_cast<size_t>(length)));
  entry.size -= length;
  entry.dataLead = length;
}

void CArchiveReader::ReadLongNameTable(const CEntryStatus& table) {
  current_ = table;
  data_pending_ = true;
  long_names_.reset();
  long_names_cut_ = false;
  // What lies beyond the cap is skipped; names there stay unresolved.
  const uint64_t cap = std::min(size_limit_, kLongNameTableCap);
  const uint64_t wanted = std::min(static_cast<uint64_t>(table.size), cap);
  auto names = std::make_unique<std::vector<char>>();
  CEntryDataReader data;
  data.Attach(*this);
  while (names->size() < wanted) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(wanted - names->size(), kTableReadChunk));
    const size_t before = names->size();
    names->resize(before + step);
    const int got = data.Read(names->data() + before, static_cast<int>(step));
    names->resize(before + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got != static_cast<int>(step)) break;
  }
  data.Finish();
  if (names->size() != wanted) throw CTar32Exception("can't read tar header", TARERR_HEADER_READ);
  long_names_ = std::move(names);
  long_names_cut_ = wanted < static_cast<uint64_t>(table.size);
}

std::string CArchiveReader::LookUpLongName(const std::string& reference) const {
  const int64_t offset = LongNameOffset(reference);
  if (!long_names_ || offset < 0 || static_cast<uint64_t>(offset) >= long_names_->size()) return reference;
  // GNU ar ends each name with "/" and a line feed; others end it with a
  // zero byte. The table's end ends the last name in any case.
  const char* begin = long_names_->data() + offset;
  const char* end = long_names_->data() + long_names_->size();
  const char* stop = begin;
  while (stop < end && *stop != '\0' && !(*stop == '/' && stop + 1 < end && stop[1] == '\n')) ++stop;
  if (stop == end && long_names_cut_) return reference;
  return std::string(begin, stop);
}

bool CArchiveReader::ReadArEntry(CEntryStatus& entry) {
  // After a damaged first header the signature lies behind us.
  if (entry_count_ == 0 && walk_state_ == WalkState::kAtHeader) {
    char signature[kSignatureSize];
    ReadStream(signature, kSignatureSize);
  }
  // Long-name tables are read in this loop rather than by a nested call, so
  // that a run of them cannot deepen the stack.
  for (;;) {
    char header[kHeaderSize];
    if (!ReadMemberHeader(header, kHeaderSize, HasEndMarker, IsPlausibleArHeader)) return false;
    std::string name = MemberNameOf(header);
    if (name != kLongNameTableName && name.size() >= 2 && name.back() == '/') name.pop_back();

    entry = CEntryStatus();
    entry.name = name;
    entry.mtime = HeaderNumber(header, kMtimeOffset, 10);
    entry.uid = HeaderNumber(header, kUidOffset, 10);
    entry.gid = HeaderNumber(header, kGidOffset, 10);
    entry.mode = HeaderNumber(header, kModeOffset, 8);
    entry.size = HeaderNumber(header, kSizeOffset, 10);
    entry.block = kArBlock;
    // Only a lone compressed member has a size no header states; here a
    // negative one would swallow every later member.
    if (entry.size < 0) RejectHeader("negative member size", TARERR_HEADER_CHECK);

    if (name == kSymbolTableName) {
      char numbered[32];
      std::snprintf(numbered, sizeof numbered, "root%d", entry_count_);
      entry.name = numbered;
    }
    if (name != kLongNameTableName) break;
    ReadLongNameTable(entry);
  }
  const int64_t bsd_name_length = BsdNameLength(entry.name);
  if (bsd_name_length >= 0) ReadBsdName(entry, bsd_name_length);
  else if (long_names_) entry.name = LookUpLongName(entry.name);
  return true;
}

}  // namespace kestrel::tar
