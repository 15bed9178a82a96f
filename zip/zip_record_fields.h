// Little-endian fields of the ZIP records this family reads itself, and
// the signatures and layouts of those records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::zip {

// Low byte first: bytes 0x34 0x12 give 0x1234. at must point at two readable bytes.
inline uint16_t Field16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// Built from two 16-bit halves, the one at the lower address as the low half, so four bytes are
// read.
inline uint32_t Field32(const uint8_t* at) {
  return static_cast<uint32_t>(Field16(at)) | (static_cast<uint32_t>(Field16(at + 2)) << 16);
}

// Reads eight bytes as two 32-bit halves, low half first, the width of the ZIP64 sizes and
// offsets.
inline uint64_t Field64(const uint8_t* at) {
  return static_cast<uint64_t>(Field32(at)) | (static_cast<uint64_t>(Field32(at + 4)) << 32);
}

// A 32-bit size or offset of this value means "see the ZIP64 field".
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
// Covers only the fixed part: the name and extra field follow, their lengths at 26 and 28, so the
// data begins that far past it.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kLocalMethodAt = 8;
constexpr size_t kLocalNameLengthAt = 26;
constexpr size_t kLocalExtraLengthAt = 28;

constexpr uint32_t kCentralRecordSignature = 0x02014b50;
constexpr size_t kCentralRecordSize = 46;
constexpr size_t kCentralFlagAt = 8;
constexpr size_t kCentralMethodAt = 10;
constexpr size_t kCentralCrcAt = 16;
constexpr size_t kCentralCompressedAt = 20;
constexpr size_t kCentralUncompressedAt = 24;
constexpr size_t kCentralNameLengthAt = 28;
constexpr size_t kCentralExtraLengthAt = 30;
constexpr size_t kCentralCommentLengthAt = 32;
constexpr size_t kCentralOffsetAt = 42;

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kEndDirectorySizeAt = 12;
constexpr size_t kEndDirectoryOffsetAt = 16;
// The comment length is 16 bits, so the end record lies within the last 22 + 65535 bytes of an
// archive.
constexpr size_t kMaxCommentLength = 0xFFFF;

constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64LocatorEndRecordAt = 8;

constexpr uint32_t kZip64EndRecordSignature = 0x06064b50;
constexpr size_t kZip64EndRecordSize = 56;
constexpr size_t kZip64EndDirectorySizeAt = 40;
constexpr size_t kZip64EndDirectoryOffsetAt = 48;

}  // namespace kestrel::zip
