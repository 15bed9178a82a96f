// The data regions of a sparse file as GNU tar stores them: only the
// regions' bytes are in the archive, one behind the other; the rest of the
// file reads as zeros up to its real size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tar {

struct SparseChunk {
  int64_t offset;
  int64_t length;
};

struct SparseMap {
  std::vector<SparseChunk> chunks;
  // The bytes the archive stores for the regions, from where the entry's
  // data is delivered on.
  int64_t storedSize = 0;
};

// A file with more regions would need a hole every few blocks over
// gigabytes; a forged map claims millions in a few bytes of compressed
// input. Such a map is taken for damage.
constexpr size_t kMaxSparseChunks = size_t{1} << 20;

// Regions in order, none overlapping the one before or reaching beyond the
// real size, no more of them than kMaxSparseChunks, and no more bytes in
// them than are stored.
bool IsSoundSparseMap(const SparseMap& map, int64_t real_size);

// The old GNU form: slots of a 12-byte offset and a 12-byte length (octal
// or base 256); a slot whose offset field begins with a zero byte is empty
// and ends the list. Adds the slots before the first empty one and returns
// their count, or -1 when a number cannot be read.
int ReadGnuSparseSlots(const unsigned char* slots, int slot_count, std::vector<SparseChunk>* chunks);

// The pax form 0.1: "offset,length,offset,length,..." in decimal.
bool ParseSparseMapList(const std::string& text, std::vector<SparseChunk>* chunks);

// The pax form 1.0 keeps the map at the start of the entry's data: decimal
// numbers each ended by a line feed, the count of regions first, then each
// region's offset and length; zero bytes fill its last 512-byte block. Fed
// block by block.
class SparseMapText {
 public:
  enum class State { kMore, kDone, kMalformed };
  State Feed(const char* bytes, size_t size);
  std::vector<SparseChunk> TakeChunks() { return std::move(chunks_); }

 private:
  // Numbers read so far, the count first.
  bool Take(int64_t number);

  std::vector<SparseChunk> chunks_;
  std::string digits_;
  int64_t count_ = -1;
  bool have_offset_ = false;
  int64_t offset_ = 0;
  State state_ = State::kMore;
};

}  // namespace kestrel::tar
