// Streams an entry's decoded data into a new temporary file.
#pragma once

#include <cstdint>
#include <memory>

#include "zip/zip_entry_data.h"

namespace kestrel::zip {

// Large enough that zlib inflates in long runs: with small output chunks it
// copies nearly every byte into its window a second time.
constexpr size_t kCopyBufferSize = 256 * 1024;

// The copy's buffer, kept by the archive handle: sized for the entries met
// so far (a small archive never needs the whole of kCopyBufferSize), grown
// when a larger one comes, never cleared.
class CopyBuffer {
 public:
  // Room for an entry of entry_size bytes, within kCopyBufferSize. False
  // when memory is short.
  bool Reserve(uint64_t entry_size);
  char* data() { return data_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
};

// Creates path as a new file (never through what already holds the name),
// writes data into it through buffer, closes data and checks that all
// recorded bytes came out. Returns a ZIP status; on any failure after the
// file was created it is removed again.
int WriteEntry(EntryData& data, const char* path, uint64_t recorded_size, CopyBuffer& buffer);

}  // namespace kestrel::zip
