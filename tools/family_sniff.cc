/*
 * Reads up to the first MiB of a file and names its archive family by signature. Signatures at the
 * very start are tried first, in the order rar, cab, arj, zip, then the tar-family table. Only
 * when none match does it look further: it searches the file's last bytes for a zip record, then
 * searches anywhere in the head for rar and cab markers, which finds archives that have a program
 * in front. A file that cannot be opened, or that matches nothing, yields an empty string.
 */
#include "tools/family_sniff.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace kestrel::tools {
namespace {

// Self-extracting archives put a program in front; markers are searched
// this far into the file.
constexpr size_t kHeadBytes = 1 << 20;

// False when head is shorter than offset plus length, so a short file is never read past its end.
bool StartsWith(const std::vector<char>& head, size_t offset, const char* magic, size_t length) {
  return head.size() >= offset + length && std::memcmp(head.data() + offset, magic, length) == 0;
}

bool Contains(const std::vector<char>& data, const char* magic, size_t length) {
  if (data.size() < length) return false;
  // Tries every start position where the whole marker still fits: for 10 bytes of data and a
  // 4-byte marker, i runs from 0 to 6.
  for (size_t i = 0; i + length <= data.size(); ++i) {
    if (std::memcmp(data.data() + i, magic, length) == 0) return true;
  }
  return false;
}

bool LooksLikeTarFamily(const std::vector<char>& head) {
  static const struct {
    size_t offset;
    const char* magic;
    size_t length;
  } kSignatures[] = {
      {0, "\x1f\x8b", 2},        {0, "BZh", 3},    {0, "\x1f\x9d", 2},   {0, "\xed\xab\xee\xdb", 4},
      {0, "070701", 6},          {0, "070702", 6}, {0, "!<arch>\n", 8}, {257, "ustar", 5},
      // Old cpio: ASCII, and binary in either byte order.
      {0, "070707", 6},          {0, "\xc7\x71", 2}, {0, "\x71\xc7", 2},
      // xz, zstd, and lzma with the tools' usual properties and a
      // dictionary of 64 KiB or more.
      {0, "\xfd\x37\x7a\x58\x5a\x00", 6}, {0, "\x28\xb5\x2f\xfd", 4}, {0, "\x5d\x00\x00", 3},
  };
  // All entries map to tar, so the first match is enough.
  for (const auto& signature : kSignatures) {
    if (StartsWith(head, signature.offset, signature.magic, signature.length)) return true;
  }
  return false;
}

std::vector<char> ReadTail(std::ifstream& in, size_t count) {
  // Reading the head may have hit end of file and set eof and fail, which would make the seeks
  // below fail.
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // Example: a 100000-byte file with count 65557 is read from offset 34443; a file no longer than
  // count is read whole.
  const std::streamoff start = size > static_cast<std::streamoff>(count) ? size - count : 0;
  in.seekg(start);
  std::vector<char> tail(static_cast<size_t>(size - start));
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  // Shrinks to what was actually read when the read comes up short.
  tail.resize(static_cast<size_t>(in.gcount()));
  return tail;
}

}  // namespace

std::string SniffFamily(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened is reported the same way as one with no known signature.
  if (!in) return "";
  std::vector<char> head(kHeadBytes);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than kHeadBytes leaves head at the file's true length.
  head.resize(static_cast<size_t>(in.gcount()));

  if (StartsWith(head, 0, "Rar!\x1a\x07", 6)) return "rar";
  if (StartsWith(head, 0, "MSCF", 4)) return "cab";
  if (StartsWith(head, 0, "\x60\xea", 2)) return "arj";
  if (StartsWith(head, 0, "PK\x03\x04", 4) || StartsWith(head, 0, "PK\x05\x06", 4)) return "zip";
  if (LooksLikeTarFamily(head)) return "tar";
  // The end-of-central-directory record sits within the last 64 KiB.
  if (Contains(ReadTail(in, 65535 + 22), "PK\x05\x06", 4)) return "zip";
  if (Contains(head, "Rar!\x1a\x07", 6)) return "rar";
  if (Contains(head, "MSCF", 4)) return "cab";
  return "";
}

}  // namespace kestrel::tools
