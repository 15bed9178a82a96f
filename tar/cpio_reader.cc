// The cpio branch of CArchiveReader::NextEntry: the portable ASCII formats
// "070701" and "070702" (with a check field, never compared).
#include <cstring>

#include "tar/archive_reader.h"
#include "tar/numeric_field.h"
#include "tar/tar_exception.h"

namespace kestrel::tar {
namespace {

constexpr int kHeaderSize = 110;
constexpr int kSignatureSize = 6;
constexpr int kFieldCount = 13;
// A name size outside 1..999 ends the archive.
constexpr uint32_t kNameSizeLimit = 1000;
constexpr int kPaddedNameCapacity = 1002;
constexpr int32_t kCpioBlock = 4;
constexpr char kTrailerName[] = "TRAILER!!!";

enum Field { kInode, kMode, kUid, kGid, kLinks, kMtime, kFileSize, kDevMajor, kDevMinor, kRdevMajor, kRdevMinor,
             kNameSize, kCheck };

bool HasCpioSignature(const char* header) {
  return std::memcmp(header, "070701", kSignatureSize) == 0 || std::memcmp(header, "070702", kSignatureSize) == 0;
}

int ScanFields(const char* header, uint32_t* fields) {
  return ScanHexFields(header + kSignatureSize, kHeaderSize - kSignatureSize, fields, kFieldCount);
}

bool IsCpioHeader(const char* header) {
  uint32_t fields[kFieldCount];
  return HasCpioSignature(header) && ScanFields(header, fields) == kFieldCount;
}

}  // namespace

bool CArchiveReader::ReadCpioEntry(CEntryStatus& entry) {
  char header[kHeaderSize];
  if (!ReadMemberHeader(header, kHeaderSize, HasCpioSignature, IsCpioHeader)) return false;
  uint32_t fields[kFieldCount] = {};
  if (ScanFields(header, fields) < kFieldCount) RejectHeader("can't read tar header", TARERR_HEADER_READ);
  entry.mode = static_cast<int32_t>(fields[kMode]);
  entry.uid = static_cast<int32_t>(fields[kUid]);
  entry.gid = static_cast<int32_t>(fields[kGid]);
  entry.mtime = static_cast<int32_t>(fields[kMtime]);
  entry.size = fields[kFileSize];
  entry.devmajor = static_cast<int32_t>(fields[kDevMajor]);
  entry.devminor = static_cast<int32_t>(fields[kDevMinor]);
  entry.chksum = static_cast<int32_t>(fields[kCheck]);

  // The size counts the name's terminator; as a signed number, so that a
  // "negative" size ends the archive too.
  const int32_t name_size = static_cast<int32_t>(fields[kNameSize]);
  if (name_size <= 0 || static_cast<uint32_t>(name_size) >= kNameSizeLimit) return false;

  // The name and the zero bytes that bring header and name to a multiple
  // of 4.
  const int padded = ((name_size + kHeaderSize - 1) & ~3) - (kHeaderSize - 4);
  char name[kPaddedNameCapacity] = {};
  ReadStream(name, padded);
  entry.name.assign(name, strnlen(name, static_cast<size_t>(name_size)));
  entry.block = kCpioBlock;
  if (entry.name == kTrailerName) return false;
  if (entry.IsDirectoryMode()) entry.name += '/';
  return true;
}

}  // namespace kestrel::tar
