// Pairs each file header the library reads with its block in Kestrel's
// own reading of the volume's chain. The two readings walk the same bytes
// in the same order, so a header is looked for a little way ahead of the
// last one found, by its packed size and data checksum; whatever cannot be
// paired is left unknown, never guessed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "rar/rar_block_chain.h"

namespace kestrel::rar {

class BlockFinder {
 public:
  // The block of a file header the library has read from volume, or null
  // when the chain cannot tell which it is. Valid until the next call.
  const FileBlock* Find(const char* volume, uint64_t packed_size, uint32_t data_crc);

  // Forgets what was read: the next Find starts at the beginning.
  void Reset();
  // Resets and opens volume for the Finds to come. Returns whether it may
  // hold an archive (BlockChain::MayHoldArchive), which the chain's own
  // opening already shows for every archive it can read.
  bool Start(const char* volume);

  // Whether the library's next header read, which goes on to the next file
  // header, would meet a header it crashes on. Reads ahead first.
  bool NextReadMeetsHazard();
  // The same for opening the volume, which also reads on until it has
  // found a main header, wherever that is.
  bool OpeningMeetsHazard();
  // Whether the volume at path holds a header the library crashes on
  // anywhere this reader can tell: once the library moves into a volume in
  // the middle of an entry, one call may read through all of it.
  static bool VolumeHoldsHazard(const char* path);
  // Whether the volume holds no file header the library has not read yet
  // (or the chain cannot tell). Reads ahead first.
  bool NoFileBlockAhead();
  // The volume the chain reads.
  const std::string& volume() const { return volume_; }

  // The packed bytes of a block Find returned.
  bool ReadData(const FileBlock& block, unsigned char* buffer, size_t size) {
    return chain_.ReadAt(block.data_offset, buffer, size);
  }

 private:
  // Reads file blocks until kFileBlocksAhead wait unpaired.
  void ReadAhead();

  std::string volume_;
  bool opened_ = false;
  BlockChain chain_;
  std::deque<FileBlock> ahead_;  // file blocks read, not yet paired
  // A header the library read could not be paired: where it reads is no
  // longer known.
  bool lost_ = false;
  FileBlock found_;
};

}  // namespace kestrel::rar
