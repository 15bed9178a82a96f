// The description of one archive entry, as the header readers fill it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tar/sparse_map.h"

namespace kestrel::tar {

constexpr int32_t kFileTypeMask = 0xF000;
constexpr int32_t kDirectoryType = 0x4000;
constexpr int32_t kDefaultMode = 0666;
constexpr size_t kMagicSize = 8;
constexpr size_t kOwnerNameSize = 32;

struct CEntryStatus {
  std::string name;      // directories end in "/"
  int64_t size = 0;      // -1 when the stream does not record it
  int32_t block = 0;     // the unit the data is padded to in the archive
  int32_t mode = kDefaultMode;
  int32_t uid = 0;
  int32_t gid = 0;
  int32_t mtime = 0;
  int32_t chksum = 0;
  int32_t typeflag = 0;
  std::string linkname;
  char magic[kMagicSize] = {'u', 's', 't', 'a', 'r', '\0', '0', '0'};
  char userName[kOwnerNameSize] = {'r', 'o', 'o', 't'};
  char groupName[kOwnerNameSize] = {};
  int32_t devmajor = 0;
  int32_t devminor = 0;
  int32_t atime = 0;
  int32_t ctime = 0;
  int32_t offset = 0;
  // Bytes of the entry's stored data that the header reader took in front
  // of the data it delivers (a BSD ar member's name, a sparse file's map);
  // the padding behind the data counts from where they began.
  int64_t dataLead = 0;
  // A sparse file: size is its real size, and the archive stores only the
  // regions the map names. Shared, so that copying the record is cheap.
  std::shared_ptr<const SparseMap> sparse;

  bool IsDirectoryMode() const { return (mode & kFileTypeMask) == kDirectoryType; }
};

constexpr int64_t kUnknownSize = -1;

}  // namespace kestrel::tar
