// The ar branch of CArchiveReader::NextEntry: Unix ar archives with the
// GNU/System V conventions ("/" symbol table, "//" long-name table, "/N"
// names referring into that table).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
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

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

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

}  // namespace

void CArchiveReader::ReadLongNameTable(const CEntryStatus& table) {
  if (table.size < 0) throw CTar32Exception("can't read tar header", TARERR_HEADER_READ);
  current_ = table;
  data_pending_ = true;
  long_names_.reset();
  try {
    auto names = std::make_unique<std::vector<char>>();
    CEntryDataReader data;
    data.Attach(*this);
    const uint64_t wanted = static_cast<uint64_t>(table.size);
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
  } catch (const std::bad_alloc&) {
    throw CTar32Exception("out of memory", TARERR_MEMORY);
  }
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
  return std::string(begin, stop);
}

bool CArchiveReader::ReadArEntry(CEntryStatus& entry) {
  if (entry_count_ == 0) {
    char signature[kSignatureSize];
    stream_->Read(signature, kSignatureSize);
  }
  // Long-name tables are read in this loop rather than by a nested call, so
  // that a run of them cannot deepen the stack.
  for (;;) {
    char header[kHeaderSize];
    const int got = stream_->Read(header, kHeaderSize);
    if (got == 0) return false;
    if (got != kHeaderSize) throw CTar32Exception("can't read tar header", TARERR_HEADER_READ);
    if (header[kEndMarkerOffset] != 0x60 || header[kEndMarkerOffset + 1] != 0x0A) {
      throw CTar32Exception("tar header checksum error.", TARERR_HEADER_CHECK);
    }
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

    if (name == kSymbolTableName) {
      char numbered[32];
      std::snprintf(numbered, sizeof numbered, "root%d", entry_count_);
      entry.name = numbered;
    }
    if (name != kLongNameTableName) break;
    ReadLongNameTable(entry);
  }
  if (long_names_) entry.name = LookUpLongName(entry.name);
  return true;
}

}  // namespace kestrel::tar
