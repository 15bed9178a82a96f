// Kind codes: one number names both the compression layer and the
// container. Streams report the compression kinds (0, 4, 5, 7, 8, 9, 10);
// detection turns them into container kinds. cpio and ar codes are their
// base plus the compression kind; the first tar codes (1, 2, 3, 6) follow
// no such sum, the later ones are 16 plus the compression kind.
#pragma once

namespace kestrel::tar {

constexpr int KIND_AUTO = -1;
constexpr int KIND_RAW = 0;
constexpr int KIND_TAR = 1;
constexpr int KIND_TAR_GZIP = 2;
constexpr int KIND_TAR_COMPRESS = 3;
constexpr int KIND_GZIP = 4;
constexpr int KIND_COMPRESS = 5;
constexpr int KIND_TAR_BZIP2 = 6;
constexpr int KIND_BZIP2 = 7;
constexpr int KIND_XZ = 8;
constexpr int KIND_LZMA = 9;
constexpr int KIND_ZSTD = 10;
constexpr int KIND_TAR_XZ = 24;
constexpr int KIND_TAR_LZMA = 25;
constexpr int KIND_TAR_ZSTD = 26;
constexpr int KIND_CPIO = 32;
constexpr int KIND_CPIO_GZIP = 36;
constexpr int KIND_CPIO_COMPRESS = 37;
constexpr int KIND_CPIO_BZIP2 = 39;
constexpr int KIND_CPIO_XZ = 40;
constexpr int KIND_CPIO_LZMA = 41;
constexpr int KIND_CPIO_ZSTD = 42;
constexpr int KIND_AR = 48;
constexpr int KIND_AR_GZIP = 52;
constexpr int KIND_AR_COMPRESS = 53;
constexpr int KIND_AR_BZIP2 = 55;
constexpr int KIND_AR_XZ = 56;
constexpr int KIND_AR_LZMA = 57;
constexpr int KIND_AR_ZSTD = 58;

constexpr int kCpioKindBase = KIND_CPIO;
constexpr int kArKindBase = KIND_AR;
constexpr int kLaterTarKindBase = 16;

enum class Container { kNone, kTar, kCpio, kAr, kSingleMember };

// The container a kind code names; kNone for codes outside the table and
// for KIND_RAW.
Container ContainerOf(int kind);
// The compression kind of a kind code (KIND_RAW for a plain container), or
// -1 for codes outside the table.
int CompressionOf(int kind);

}  // namespace kestrel::tar
