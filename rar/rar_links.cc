/*
 * Produces a link entry's target text as UTF-8 bytes. ReadLinkTarget takes one of two paths. When
 * the library gave a decoded target, it converts that one code point at a time with NextCodePoint
 * and AppendUtf8. When the decoded target is empty, StoredTarget reads the entry's stored block
 * through the BlockFinder and checks it against the header's checksum.
 */
#include "rar/rar_links.h"

#include <zlib.h>

#include <cwchar>

namespace kestrel::rar {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Wide characters are UTF-32 on some systems and UTF-16 on others.
char32_t NextCodePoint(const wchar_t*& units) {
  const char32_t first = static_cast<char32_t>(*units++);
  // With 16-bit wide characters, a high surrogate followed by a low one joins into one code point,
  // e.g. 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; any other unit is returned
  // unchanged.
  if (sizeof(wchar_t) == 2 && first >= 0xD800 && first < 0xDC00 && *units >= 0xDC00 && *units < 0xE000) {
    const char32_t second = static_cast<char32_t>(*units++);
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  }
  return first;
}

void AppendUtf8(char32_t c, std::string* out) {
  // Values past the Unicode range are written as U+FFFD, so the four-byte branch never gets more
  // than 21 bits.
  if (c > kLastCodePoint) c = kReplacement;
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

LinkText StoredTarget(const RARHeaderDataEx& header, const FileBlock* block, BlockFinder& finder,
                      std::string* text) {
  // Only an uncompressed block held in one volume contains the target's bytes as they are.
  if (block == nullptr || !block->plain_stored || block->split) return LinkText::kUnavailable;
  // This check keeps the read within the fixed stack buffer below.
  if (block->packed_size > kMaxLinkTargetLength) return LinkText::kUnavailable;
  unsigned char stored[kMaxLinkTargetLength];
  const size_t size = static_cast<size_t>(block->packed_size);
  if (!finder.ReadData(*block, stored, size)) return LinkText::kUnavailable;
  // The stored bytes must match the entry's CRC-32 before they are trusted as the target.
  if (crc32(crc32(0L, Z_NULL, 0), stored, static_cast<uInt>(size)) != header.FileCRC) return LinkText::kDamaged;
  text->assign(reinterpret_cast<const char*>(stored), size);
  return LinkText::kRead;
}

}  // namespace

bool IsLink(unsigned redirection) {
  return redirection == kUnixSymlink || redirection == kWindowsSymlink || redirection == kWindowsJunction;
}

LinkText ReadLinkTarget(const RARHeaderDataEx& header, const wchar_t* target, const FileBlock* block,
                        BlockFinder& finder, std::string* text) {
  text->clear();
  if (target[0] == 0) return StoredTarget(header, block, finder, text);
  for (const wchar_t* units = target; *units != 0;) AppendUtf8(NextCodePoint(units), text);
  // The length limit applies to the encoded UTF-8 bytes, not to wide units, so a target of short
  // units can still be refused.
  if (text->size() > kMaxLinkTargetLength) return LinkText::kUnavailable;
  return LinkText::kRead;
}

}  // namespace kestrel::rar
