/*
 * Reads and checks the sparse maps of GNU tar in their three stored forms. ReadGnuSparseSlots
 * decodes fixed-width header slots, and ParseSparseMapList splits the comma list of pax form 0.1.
 * SparseMapText parses the line-based map of form 1.0 as blocks arrive, keeping partial digits and
 * a half-read region between Feed calls. IsSoundSparseMap then checks whichever list was built
 * against the real size and the stored byte count.
 */
#include "tar/sparse_map.h"

#include "tar/numeric_field.h"

namespace kestrel::tar {
namespace {

constexpr size_t kGnuNumberSize = 12;
constexpr size_t kGnuSlotSize = 2 * kGnuNumberSize;

// An empty field, as between the commas of "1,,2", reaches ParseDecimal with a length of 0.
bool ParseDecimalText(const std::string& text, size_t begin, size_t end, int64_t* value) {
  return end >= begin && ParseDecimal(text.data() + begin, end - begin, value);
}

}  // namespace

bool IsSoundSparseMap(const SparseMap& map, int64_t real_size) {
  if (real_size < 0 || map.storedSize < 0 || map.chunks.size() > kMaxSparseChunks) return false;
  int64_t end = 0;
  int64_t stored = 0;
  for (const SparseChunk& chunk : map.chunks) {
    // The last test checks the region's end without adding offset and length, so it cannot
    // overflow. Example: offset 10 and length 5 set end to 15, so a next region at 12 is refused.
    if (chunk.offset < end || chunk.length < 0 || chunk.offset > real_size || chunk.length > real_size - chunk.offset) {
      return false;
    }
    end = chunk.offset + chunk.length;
    // Never beyond the real size: the regions do not overlap.
    stored += chunk.length;
  }
  return stored <= map.storedSize;
}

int ReadGnuSparseSlots(const unsigned char* slots, int slot_count, std::vector<SparseChunk>* chunks) {
  for (int i = 0; i < slot_count; ++i) {
    const unsigned char* slot = slots + static_cast<size_t>(i) * kGnuSlotSize;
    // An empty slot ends the list; the slots behind it are not read.
    if (slot[0] == 0) return i;
    SparseChunk chunk{};
    if (!ParseTarNumber(slot, kGnuNumberSize, &chunk.offset) ||
        !ParseTarNumber(slot + kGnuNumberSize, kGnuNumberSize, &chunk.length)) {
      return -1;
    }
    chunks->push_back(chunk);
  }
  return slot_count;
}

bool ParseSparseMapList(const std::string& text, std::vector<SparseChunk>* chunks) {
  size_t begin = 0;
  bool have_offset = false;
  SparseChunk chunk{};
  for (;;) {
    size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    int64_t number = 0;
    if (!ParseDecimalText(text, begin, end, &number)) return false;
    if (have_offset) {
      chunk.length = number;
      // Stops at the cap before storing more, so a forged list cannot grow the vector without
      // bound.
      if (chunks->size() >= kMaxSparseChunks) return false;
      chunks->push_back(chunk);
    } else {
      chunk.offset = number;
    }
    have_offset = !have_offset;
    // At the text's end an odd count of numbers is malformed: "0,5,10" leaves the offset 10
    // without a length.
    if (end == text.size()) return !have_offset;
    begin = end + 1;
  }
}

SparseMapText::State SparseMapText::Feed(const char* bytes, size_t size) {
  // The longest number ParseDecimal takes, and one more digit to tell.
  constexpr size_t kMaxDigits = 19;
  // Bytes behind the last number, such as the block's zero fill, are never examined, because the
  // loop stops once the state leaves kMore.
  for (size_t i = 0; i < size && state_ == State::kMore; ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      // The digit is still appended; the state change ends the loop.
      if (digits_.size() == kMaxDigits) state_ = State::kMalformed;
      digits_ += c;
      continue;
    }
    int64_t number = 0;
    // Any byte other than a digit or a line feed is malformed, and so is a number that fails to
    // parse or to be taken.
    if (c != '\n' || !ParseDecimal(digits_.data(), digits_.size(), &number) || !Take(number)) {
      state_ = State::kMalformed;
    }
    digits_.clear();
  }
  return state_;
}

bool SparseMapText::Take(int64_t number) {
  if (count_ < 0) {
    // A count above kMaxSparseChunks is refused before any region is stored.
    if (number > static_cast<int64_t>(kMaxSparseChunks)) return false;
    count_ = number;
  } else if (!have_offset_) {
    offset_ = number;
    have_offset_ = true;
  } else {
    chunks_.push_back({offset_, number});
    have_offset_ = false;
  }
  // A count of 0 is done at once. A count of 2 is done after the fourth number behind it, once the
  // second region has its length.
  if (static_cast<int64_t>(chunks_.size()) == count_ && !have_offset_) state_ = State::kDone;
  return true;
}

}  // namespace kestrel::tar
