// Constants of the ARJ archive format as this library reads it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::arj {

constexpr uint16_t ARJ_HEADER_ID = 0xEA60;
constexpr uint16_t ARJ_HEADER_MAX = 2600;  // largest basic header

// Flag bits of a header's flags byte.
constexpr uint8_t ARJ_FLAG_GARBLED = 0x01;
constexpr uint8_t ARJ_FLAG_ANSI = 0x02;
constexpr uint8_t ARJ_FLAG_SPLIT = 0x04;
constexpr uint8_t ARJ_FLAG_CONTINUED = 0x08;
constexpr uint8_t ARJ_FLAG_SLASHES = 0x10;
constexpr uint8_t ARJ_FLAG_SECURED = 0x40;
constexpr uint8_t ARJ_FLAG_DUAL_NAME = 0x80;

// File types.
constexpr uint8_t ARJ_TYPE_BINARY = 0;
constexpr uint8_t ARJ_TYPE_TEXT = 1;
constexpr uint8_t ARJ_TYPE_DIRECTORY = 3;
constexpr uint8_t ARJ_TYPE_LABEL = 4;
constexpr uint8_t ARJ_TYPE_CHAPTER = 5;
constexpr uint8_t ARJ_TYPE_SPECIAL = 6;
constexpr uint8_t ARJ_TYPE_LAST_VALID = 6;

// Host systems that matter to extraction.
constexpr uint8_t ARJ_HOST_MSDOS = 0;
constexpr uint8_t ARJ_HOST_UNIX = 2;
constexpr uint8_t ARJ_HOST_NEXT = 8;
constexpr uint8_t ARJ_HOST_WIN95 = 10;
constexpr uint8_t ARJ_HOST_WIN32 = 11;

// Compression methods.
constexpr uint8_t ARJ_METHOD_STORED = 0;
constexpr uint8_t ARJ_METHOD_FASTEST_TABLES = 3;  // 1 to 3 share one decoder
constexpr uint8_t ARJ_METHOD_FIXED_CODES = 4;

// Sizes fixed by the format and by the handle's buffers.
constexpr size_t kEntryNameCapacity = 512;
constexpr size_t kCommentCapacity = 2048;
constexpr size_t kPathCapacity = 512;
constexpr size_t kFixedHeaderSize = 30;  // offsets 0 to 29 of a basic header

inline bool IsNativeHost(uint8_t host) {
  return host == ARJ_HOST_MSDOS || host == ARJ_HOST_WIN95 || host == ARJ_HOST_WIN32;
}

inline bool HasUnixTimes(uint8_t host) { return host == ARJ_HOST_UNIX || host == ARJ_HOST_NEXT; }

}  // namespace kestrel::arj
