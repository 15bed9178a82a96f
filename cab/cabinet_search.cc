/*
 * Scans the first kCabinetSearchLimit bytes of a file in 64 KiB blocks for each "MSCF" whose fixed
 * header passes the plausibility checks, collecting offsets in file order up to
 * kCabinetCandidateLimit. The file is read through the platform layer, not the cabinet layer.
 */
#include "cab/cabinet_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cab/cabinet_header_layout.h"
#include "platform/file_stream.h"

namespace kestrel::cab {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

uint32_t Field16(const uint8_t* at) { return static_cast<uint32_t>(at[0] | (at[1] << 8)); }
uint32_t Field32(const uint8_t* at) { return Field16(at) | (Field16(at + 2) << 16); }

bool PlausibleHeader(const uint8_t* header, int64_t bytes_left) {
  const uint32_t cabinet_size = Field32(header + kCabinetSizeAt);
  const uint32_t files_offset = Field32(header + kFilesOffsetAt);
  // The cabinet must fit in what follows its offset: at offset 1000 in a 5000-byte file, a size
  // above 4000 fails.
  return cabinet_size >= kFixedHeaderSize && cabinet_size <= bytes_left && files_offset >= kFixedHeaderSize &&
         files_offset < cabinet_size && Field16(header + kFolderCountAt) > 0 && Field16(header + kFileCountAt) > 0;
}

}  // namespace

std::vector<int64_t> FindCabinetCandidates(const char* path) {
  std::vector<int64_t> candidates;
  platform::FileHandle file(platform::OpenFileForReading(path));
  // The length is found by seeking to the end; any failure yields no candidates.
  if (!file || !platform::SeekFile(file.get(), 0, SEEK_END)) return candidates;
  const int64_t length = platform::TellFile(file.get());
  if (length < 0 || !platform::SeekFile(file.get(), 0, SEEK_SET)) return candidates;

  // Each block is read with the header's length behind it, so that a
  // header that starts in one block is seen whole.
  std::vector<uint8_t> block(kBlockSize + kFixedHeaderSize - 1);
  const int64_t searched = std::min(length, kCabinetSearchLimit);
  for (int64_t block_start = 0; block_start < searched; block_start += kBlockSize) {
    if (!platform::SeekFile(file.get(), block_start, SEEK_SET)) break;
    const size_t got = std::fread(block.data(), 1, block.size(), file.get());
    // A header may begin only below starts; the extra bytes read serve headers that begin near the
    // block's end. In a 100000-byte file the second block gets starts = 34464.
    const size_t starts = static_cast<size_t>(std::min<int64_t>(kBlockSize, searched - block_start));
    // The first block's search begins at 1, so offset 0 is never offered.
    size_t at = block_start == 0 ? 1 : 0;
    while (at < starts) {
      const void* hit = std::memchr(&block[at], kCabinetSignature[0], starts - at);
      if (hit == nullptr) break;
      at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - block.data());
      const int64_t offset = block_start + static_cast<int64_t>(at);
      // A hit whose 36 header bytes were not all read, near the file's end, is passed over.
      if (at + kFixedHeaderSize <= got && std::memcmp(&block[at], kCabinetSignature, sizeof kCabinetSignature) == 0 &&
          PlausibleHeader(&block[at], length - offset)) {
        candidates.push_back(offset);
        if (candidates.size() == kCabinetCandidateLimit) return candidates;
      }
      ++at;
    }
  }
  return candidates;
}

}  // namespace kestrel::cab
