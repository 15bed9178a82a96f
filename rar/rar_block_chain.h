// Kestrel's own reading of one volume's block chain, beside the library's.
// The library neither says which file header failed its check nor hands
// out the stored target of a RAR 2.x/3.x link, so file headers are found
// and checked here. Both layouts are read: RAR 1.5 to 4.x, and RAR 5.0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace kestrel::rar {

// What the chain tells of one file header.
struct FileBlock {
  uint64_t packed_size = 0;
  uint32_t data_crc = 0;       // 0 when the header carries none
  uint64_t data_offset = 0;    // where the packed data begins
  bool header_intact = true;   // the header checksum matches
  bool plain_stored = false;   // RAR 1.5 to 4.x, stored and not encrypted: the data is the bytes themselves
  bool split = false;          // one part of an entry spread over volumes
};

class BlockChain {
 public:
  BlockChain() = default;
  ~BlockChain() { Close(); }
  BlockChain(const BlockChain&) = delete;
  BlockChain& operator=(const BlockChain&) = delete;

  // Opens a volume and finds its signature, also behind the program stub
  // of a self-extracting archive. False when there is none this reader
  // knows (or the file cannot be read); the chain is then empty.
  bool Open(const char* path);
  void Close();

  // False only when the file can be read and holds no signature of any RAR
  // format where the library looks for one: the library would not open it
  // either, and need not be asked.
  static bool MayHoldArchive(const char* path);

  // The next file header of the chain. False at the end of the chain, and
  // where it cannot be read further: a block cut short, sizes that do not
  // move forward, headers that are encrypted.
  bool NextFile(FileBlock* block);

  // Exactly size bytes from offset, or false.
  bool ReadAt(uint64_t offset, unsigned char* buffer, size_t size);

  // No such block has been read.
  static constexpr uint64_t kNoOffset = UINT64_MAX;
  // Where the first block the chain has read that the library would crash
  // on begins (see rar_library_hazards.h), or kNoOffset.
  uint64_t hazard_offset() const { return hazard_offset_; }
  // Where the first RAR 5.0 main header the chain has read begins, or
  // kNoOffset.
  uint64_t first_main_offset() const { return first_main_offset_; }
  // Looks at every place from offset from on where a RAR 5.0 main header
  // could be read, as the library may after damage or where this reader
  // finds no archive; the first one the library would crash on becomes the
  // hazard. Costs a read of the rest of the file: the chain does it only
  // when it stops short of an end header.
  void ScanForHazards(uint64_t from);

 private:
  enum class Layout { kNone, kRar15, kRar50 };
  // One block at position_; moves position_ behind it. is_file tells
  // whether it was a file header, described in *block.
  bool ReadBlock15(FileBlock* block, bool* is_file);
  bool ReadBlock50(FileBlock* block, bool* is_file);
  // Whether the header of the file block at position_ passes its check.
  bool HeaderIntact15(const unsigned char* head, unsigned flags, size_t size, bool* intact);
  bool OpenFile(const char* path);
  // Calls visit(offset, bytes there, bytes available) for each offset of
  // the file's front, where a program stub may stand before the archive,
  // until it returns true.
  template <typename Visit>
  bool SearchFront(Visit visit);
  bool FindSignature();
  // Whether size bytes from offset reach past the end of the volume.
  bool PastEnd(uint64_t offset, uint64_t size) const;
  // The CRC-32 of size bytes from offset, read in pieces.
  bool Crc32Of(uint64_t offset, uint64_t size, uint32_t* crc);
  // Whether the library, reading the main header that begins at
  // block_start and ends with its extra area at header_end, would crash:
  // on the area itself, or (kFollow) on the block a quick-open offset
  // there makes it read.
  enum class QuickOpen { kFollow, kIgnore };
  bool MainHeaderCrashesLibrary(uint64_t block_start, uint64_t header_end, uint64_t extra_size,
                                QuickOpen quick_open);
  // The same for a block read at offset, whose first available bytes are
  // at hand.
  bool MainHeaderAtCrashesLibrary(const unsigned char* bytes, size_t available, uint64_t offset,
                                  QuickOpen quick_open);
  // Whether the block at offset that a quick-open offset points to holds,
  // anywhere in its header or data, a main header the library crashes on.
  bool QuickOpenBlockCrashesLibrary(uint64_t offset);
  // The first offset in [from, to) where a main header the library would
  // crash on could be read, or kNoOffset.
  uint64_t FirstCrashIn(uint64_t from, uint64_t to, QuickOpen quick_open);
  // Takes bytes from what the search may still examine of this volume;
  // false once that is spent. Whatever is left unexamined then counts as
  // a header the library crashes on: the walk stops short of it rather
  // than spend without bound on a hostile file.
  bool Examine(uint64_t bytes);

  std::FILE* file_ = nullptr;
  uint64_t file_size_ = 0;
  uint64_t file_position_ = 0;  // kept here: asking the stream costs a system call
  // The chain reads many small headers close together: a window of the
  // file is read at once (stdio would drop and refill its buffer on every
  // seek).
  std::unique_ptr<unsigned char[]> window_;
  size_t window_capacity_ = 0;
  uint64_t window_offset_ = 0;
  size_t window_size_ = 0;
  Layout layout_ = Layout::kNone;
  uint64_t position_ = 0;  // where the next block begins
  bool ended_ = true;
  uint64_t hazard_offset_ = kNoOffset;
  uint64_t first_main_offset_ = kNoOffset;
  uint64_t examine_budget_ = 0;
  // The last block read ended the chain where the library stops too (an
  // end header, an encryption header).
  bool at_end_block_ = false;
};

}  // namespace kestrel::rar
