/*
 * Maps each combined kind code to its container and its compression kind through one table, which
 * both lookups search from the start. A code with no row, such as KIND_AUTO, gives kNone from
 * ContainerOf and -1 from CompressionOf.
 */
#include "tar/kind.h"

namespace kestrel::tar {
namespace {

struct KindRow {
  int kind;
  Container container;
  int compression;
};

// KIND_RAW has no row, so ContainerOf gives kNone for it and CompressionOf must answer it before
// searching. Single-member rows pair a compression kind with itself: KIND_GZIP (4) gives
// kSingleMember and 4.
constexpr KindRow kKinds[] = {
    {KIND_TAR, Container::kTar, KIND_RAW},
    {KIND_TAR_GZIP, Container::kTar, KIND_GZIP},
    {KIND_TAR_COMPRESS, Container::kTar, KIND_COMPRESS},
    {KIND_TAR_BZIP2, Container::kTar, KIND_BZIP2},
    {KIND_TAR_XZ, Container::kTar, KIND_XZ},
    {KIND_TAR_LZMA, Container::kTar, KIND_LZMA},
    {KIND_TAR_ZSTD, Container::kTar, KIND_ZSTD},
    {KIND_GZIP, Container::kSingleMember, KIND_GZIP},
    {KIND_COMPRESS, Container::kSingleMember, KIND_COMPRESS},
    {KIND_BZIP2, Container::kSingleMember, KIND_BZIP2},
    {KIND_XZ, Container::kSingleMember, KIND_XZ},
    {KIND_LZMA, Container::kSingleMember, KIND_LZMA},
    {KIND_ZSTD, Container::kSingleMember, KIND_ZSTD},
    {KIND_CPIO, Container::kCpio, KIND_RAW},
    {KIND_CPIO_GZIP, Container::kCpio, KIND_GZIP},
    {KIND_CPIO_COMPRESS, Container::kCpio, KIND_COMPRESS},
    {KIND_CPIO_BZIP2, Container::kCpio, KIND_BZIP2},
    {KIND_CPIO_XZ, Container::kCpio, KIND_XZ},
    {KIND_CPIO_LZMA, Container::kCpio, KIND_LZMA},
    {KIND_CPIO_ZSTD, Container::kCpio, KIND_ZSTD},
    {KIND_AR, Container::kAr, KIND_RAW},
    {KIND_AR_GZIP, Container::kAr, KIND_GZIP},
    {KIND_AR_COMPRESS, Container::kAr, KIND_COMPRESS},
    {KIND_AR_BZIP2, Container::kAr, KIND_BZIP2},
    {KIND_AR_XZ, Container::kAr, KIND_XZ},
    {KIND_AR_LZMA, Container::kAr, KIND_LZMA},
    {KIND_AR_ZSTD, Container::kAr, KIND_ZSTD},
};

// Every kind in the table is distinct, so the first match is the only one.
const KindRow* Find(int kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

}  // namespace

Container ContainerOf(int kind) {
  const KindRow* row = Find(kind);
  return row == nullptr ? Container::kNone : row->container;
}

int CompressionOf(int kind) {
  // Without this check KIND_RAW would find no row and come back as -1.
  if (kind == KIND_RAW) return KIND_RAW;
  const KindRow* row = Find(kind);
  return row == nullptr ? -1 : row->compression;
}

}  // namespace kestrel::tar
