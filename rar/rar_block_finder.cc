#include "rar/rar_block_finder.h"

namespace kestrel::rar {
namespace {

// How far ahead of the last pair a header is looked for. The library may
// read a header that Kestrel's reading does not see, and the other way
// round; the bound keeps the search of a damaged chain short.
constexpr size_t kFileBlocksAhead = 64;

}  // namespace

void BlockFinder::Reset() {
  volume_.clear();
  opened_ = false;
  lost_ = false;
  chain_.Close();
  ahead_.clear();
}

bool BlockFinder::Start(const char* volume) {
  Reset();
  volume_ = volume;
  opened_ = chain_.Open(volume);
  if (opened_) return true;
  if (!BlockChain::MayHoldArchive(volume)) return false;
  // The library may find an archive where this reader does not.
  chain_.ScanForHazards(0);
  return true;
}

void BlockFinder::ReadAhead() {
  FileBlock block;
  while (ahead_.size() < kFileBlocksAhead && chain_.NextFile(&block)) ahead_.push_back(block);
}

// A hazard the chain has read lies before the next file block it knows of,
// or behind all it knows; the library reads on to that file block. Once a
// header could not be paired, any hazard read may be next.
bool BlockFinder::NextReadMeetsHazard() {
  if (!opened_) return chain_.hazard_offset() != BlockChain::kNoOffset;
  ReadAhead();
  const uint64_t hazard = chain_.hazard_offset();
  if (hazard == BlockChain::kNoOffset) return false;
  return lost_ || ahead_.empty() || hazard < ahead_.front().data_offset;
}

bool BlockFinder::OpeningMeetsHazard() {
  return NextReadMeetsHazard() || (chain_.hazard_offset() != BlockChain::kNoOffset &&
                                   chain_.hazard_offset() == chain_.first_main_offset());
}

bool BlockFinder::VolumeHoldsHazard(const char* path) {
  BlockFinder finder;
  if (!finder.Start(path)) return false;
  FileBlock block;
  while (finder.opened_ && finder.chain_.NextFile(&block)) {
  }
  return finder.chain_.hazard_offset() != BlockChain::kNoOffset;
}

bool BlockFinder::NoFileBlockAhead() {
  if (!opened_) return true;
  ReadAhead();
  return ahead_.empty();
}

const FileBlock* BlockFinder::Find(const char* volume, uint64_t packed_size, uint32_t data_crc) {
  if (volume_ != volume) {
    Reset();
    volume_ = volume;
    opened_ = chain_.Open(volume);
  }
  if (!opened_) return nullptr;
  ReadAhead();
  for (size_t i = 0; i < ahead_.size(); ++i) {
    if (ahead_[i].packed_size != packed_size || ahead_[i].data_crc != data_crc) continue;
    found_ = ahead_[i];
    ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    lost_ = false;
    return &found_;
  }
  lost_ = true;
  return nullptr;
}

}  // namespace kestrel::rar
