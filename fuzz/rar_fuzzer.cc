// Walks arbitrary bytes as a RAR archive. When the input holds a second RAR
// marker, the bytes from there on become the set's second volume, so the
// walk can follow an entry across volumes.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fuzz/fuzz_walk.h"

namespace {

const char kMarker[] = "Rar!\x1a\x07";
constexpr size_t kMarkerLength = sizeof kMarker - 1;

size_t SecondMarker(const uint8_t* data, size_t size) {
  if (size < 2 * kMarkerLength) return size;
  const void* found = memmem(data + kMarkerLength, size - kMarkerLength, kMarker, kMarkerLength);
  return found == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
}

// Where the time of a RAR input went: the library allocates with new a
// 4 MiB decode buffer, which it zero-fills, for every RAR 5.0 archive it
// decodes, and objects of over 128 KiB for every archive it opens. The
// address sanitizer serves every block over 128 KiB from a fresh mapping
// and unmaps it on release, so each input paid a page fault for every page
// of them. Large blocks from new are therefore kept on a shelf when freed
// and handed out again for the same size, poisoned while they wait, so
// that a stray access to one still stops the run.
constexpr size_t kLargeBlock = 128u << 10;

// Constant-initialized with a trivial destructor: new and delete may run
// before and after any other object's lifetime.
class LargeBlockShelf {
 public:
  void* Take(size_t size) {
    Hold hold(busy_);
    for (Slot& slot : slots_) {
      if (slot.block == nullptr || slot.size != size) continue;
      void* block = slot.block;
      slot.block = nullptr;
      ASAN_UNPOISON_MEMORY_REGION(block, size);
      return block;
    }
    return nullptr;
  }
  bool Keep(void* block, size_t size) {
    Hold hold(busy_);
    for (Slot& slot : slots_) {
      if (slot.block != nullptr) continue;
      ASAN_POISON_MEMORY_REGION(block, size);
      slot = {block, size};
      return true;
    }
    return false;
  }

 private:
  class Hold {
   public:
    explicit Hold(std::atomic_flag& busy) : busy_(busy) {
      while (busy_.test_and_set(std::memory_order_acquire)) {
      }
    }
    ~Hold() { busy_.clear(std::memory_order_release); }

   private:
    std::atomic_flag& busy_;
  };
  struct Slot {
    void* block;
    size_t size;
  };
  std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
  Slot slots_[8] = {};
};

LargeBlockShelf shelf;

void* NewBlock(size_t size) {
  if (size >= kLargeBlock) {
    if (void* block = shelf.Take(size)) return block;
  }
  return std::malloc(size == 0 ? 1 : size);
}

void* NewBlockOrThrow(size_t size) {
  void* block = NewBlock(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void DeleteBlock(void* block) {
  if (block == nullptr) return;
  const size_t size = __sanitizer_get_allocated_size(block);
  if (size >= kLargeBlock && shelf.Keep(block, size)) return;
  std::free(block);
}

}  // namespace

// Every form of new and delete but the aligned ones, which keep the
// sanitizer's own, so that each pair allocates and frees alike.
void* operator new(size_t size) { return NewBlockOrThrow(size); }
void* operator new[](size_t size) { return NewBlockOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewBlock(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewBlock(size); }
void operator delete(void* block) noexcept { DeleteBlock(block); }
void operator delete[](void* block) noexcept { DeleteBlock(block); }
void operator delete(void* block, size_t) noexcept { DeleteBlock(block); }
void operator delete[](void* block, size_t) noexcept { DeleteBlock(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { DeleteBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { DeleteBlock(block); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t first_volume = SecondMarker(data, size);
  if (first_volume < size) {
    kestrel::fuzz::WriteBesideArchive("input.part2.rar", data + first_volume, size - first_volume);
  }
  kestrel::fuzz::WalkInput(kestrel::fuzz::kRar, "input.part1.rar", data, first_volume);
  return 0;
}
