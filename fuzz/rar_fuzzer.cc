// Walks arbitrary bytes as a RAR archive. When the input holds a second RAR
// marker, the bytes from there on become the set's second volume, so the
// walk can follow an entry across volumes.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "fuzz/fuzz_walk.h"

namespace {

const char kMarker[] = "Rar!\x1a\x07";
constexpr size_t kMarkerLength = sizeof kMarker - 1;

size_t SecondMarker(const uint8_t* data, size_t size) {
  if (size < 2 * kMarkerLength) return size;
  const void* found = memmem(data + kMarkerLength, size - kMarkerLength, kMarker, kMarkerLength);
  return found == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
}

// Where the time of a RAR input went: the library allocates a 4 MiB decode
// buffer with new[] and zero-fills it for every RAR 5.0 archive it decodes.
// The address sanitizer serves every block over 128 KiB from a fresh
// mapping and unmaps it on release, so each input paid a page fault for
// every page of it. Large arrays are therefore kept on a shelf when freed
// and handed out again for the same size, poisoned while they wait, so
// that a stray access to one still stops the run.
class LargeArrayShelf {
 public:
  void* Take(size_t size) {
    if (size < kLargeBlock) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    for (Slot& slot : slots_) {
      if (slot.block == nullptr || slot.size != size) continue;
      void* block = slot.block;
      slot.block = nullptr;
      ASAN_UNPOISON_MEMORY_REGION(block, size);
      return block;
    }
    return nullptr;
  }
  bool Keep(void* block) {
    const size_t size = __sanitizer_get_allocated_size(block);
    if (size < kLargeBlock) return false;
    std::lock_guard<std::mutex> hold(lock_);
    for (Slot& slot : slots_) {
      if (slot.block != nullptr) continue;
      ASAN_POISON_MEMORY_REGION(block, size);
      slot = {block, size};
      return true;
    }
    return false;
  }

 private:
  static constexpr size_t kLargeBlock = 128u << 10;
  struct Slot {
    void* block = nullptr;
    size_t size = 0;
  };
  std::mutex lock_;
  Slot slots_[8];
};

LargeArrayShelf& Shelf() {
  static LargeArrayShelf* const shelf = new LargeArrayShelf;  // lives as long as any array
  return *shelf;
}

void* NewArray(size_t size) {
  if (void* block = Shelf().Take(size)) return block;
  return std::malloc(size == 0 ? 1 : size);
}

void DeleteArray(void* block) {
  if (block != nullptr && !Shelf().Keep(block)) std::free(block);
}

}  // namespace

void* operator new[](size_t size) {
  void* block = NewArray(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewArray(size); }
void operator delete[](void* block) noexcept { DeleteArray(block); }
void operator delete[](void* block, size_t) noexcept { DeleteArray(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { DeleteArray(block); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kestrel::fuzz::FamilyCalls kRar = {RAR_OpenArchive, RAR_GetFirstFile, RAR_GetNextFile,
                                                  RAR_CloseArchive};
  const size_t first_volume = SecondMarker(data, size);
  if (first_volume < size) {
    const std::string path = std::string(kestrel::fuzz::WorkDir()) + "/input.part2.rar";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
      std::fwrite(data + first_volume, 1, size - first_volume, file);
      std::fclose(file);
    }
  }
  kestrel::fuzz::WalkInput(kRar, "input.part1.rar", data, first_volume);
  return 0;
}
