// The object behind a CABMSCF archive handle, and the kept paths of the
// cabinets that follow the first one in a set.
#pragma once

#include <mspack.h>

#include <cstddef>
#include <cstdint>

#include "api/handle_tag.h"
#include "cab/cab_file_system.h"

namespace kestrel::cab {

// The size of every buffer that holds a cabinet path or a temporary path.
constexpr size_t kCabinetPathCapacity = 4146;
// A following cabinet's path, with its terminator, must fit this many bytes.
constexpr size_t kFollowingCabinetPathLimit = 4096;
// The spanning index when no continuation is left unresolved.
constexpr int kNoContinuationPending = -1;

// The library refers to appended cabinets by these paths and reopens them
// while extracting, so a node lives until the handle is closed.
struct CabinetPathNode {
  char path[kCabinetPathCapacity];
  CabinetPathNode* next;
};

struct CabHandle : TaggedHandle<Family::kCabmscf> {
  CabHandle() = default;
  // Closes the set (the first cabinet frees all appended ones), destroys the
  // decompressor and frees the path nodes.
  ~CabHandle();
  CabHandle(const CabHandle&) = delete;
  CabHandle& operator=(const CabHandle&) = delete;

  // A new empty node at the end of the path list, or null without memory.
  CabinetPathNode* AppendPathNode();

  const char* archive_path = nullptr;  // the host's string, by reference
  const char* temp_dir = nullptr;      // the host's string, by reference
  uint32_t size_limit = 0;
  CabFileSystem file_system;  // the decompressor's file layer
  mscab_decompressor* decompressor = nullptr;
  mscabd_cabinet* first_cabinet = nullptr;  // after appends, the head of the set
  // The first file of the first cabinet whose folder does not run in from a
  // previous cabinet; null when there is none.
  mscabd_file* first_offered = nullptr;
  mscabd_file* cursor = nullptr;  // the file the next get call works on
  CabinetPathNode* path_head = nullptr;
  CabinetPathNode* path_tail = nullptr;
  // Files still to offer while no continuation is pending.
  int remaining_count = 0;
  // While a file that runs on into the next cabinet could not be completed
  // at open: the number of files still to offer before it.
  int spanning_index = kNoContinuationPending;
};

}  // namespace kestrel::cab
