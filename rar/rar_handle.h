// The object behind a RAR archive handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "api/handle_tag.h"
#include "rar/rar_block_finder.h"
#include "rar/rar_entry_sink.h"
#include "rar/rar_links.h"
#include "rar/unrar_dll.h"

namespace kestrel::rar {

// The longest paths an open accepts.
constexpr size_t kMaxArchivePathLength = 1024;
constexpr size_t kMaxTempDirLength = 1023;

// An entry that claims a larger dictionary is refused: the library
// reserves the whole claim before it decodes a byte.
constexpr uint64_t kMaxDictionaryBytes = 256u << 20;
// Passing over a refused entry of a solid archive means decoding it. A walk
// decodes at most this much, or the size limit when that is larger, to
// pass over refused entries.
constexpr uint64_t kMinPassOverBudget = 64u << 20;

// What the library is busy with when it calls back; its volume changes are
// answered by it.
enum class LibraryPhase { kIdle, kReadingHeaders, kPassingOver, kExtracting };

enum class WalkState {
  kNotStarted,  // no RAR_GetFirstFile has prepared a walk
  kWalking,     // entries are decoded
  kListing,     // the library can decode nothing more: the rest is reported from the headers alone
  kEnded,       // every further get call reports the end, until a restart
};

// How the library reads the archive: extracting (decoding what it passes
// over in a solid archive) or listing (headers only, decoding nothing).
enum class OpenMode { kExtract, kList };

// Volume changes and other events the library's callbacks met since the
// walk started.
struct LibraryEvents {
  bool reached_end_of_volume = false;  // header reading came to the volume's end
  bool moved_to_later_volume = false;  // an entry's data went on in a later volume
  bool missing_volume = false;         // a volume an entry continues into is absent
  bool budget_spent = false;           // passing over ran past the walk's budget and was stopped
};

struct LibraryArchiveCloser {
  void operator()(void* archive) const { RARCloseArchive(archive); }
};
using LibraryArchive = std::unique_ptr<void, LibraryArchiveCloser>;

struct RarHandle : TaggedHandle<Family::kRar> {
  // The library's archive: the open volume, its main-header flags, the
  // decoder with its window.
  LibraryArchive archive;
  OpenMode open_mode = OpenMode::kExtract;
  unsigned archive_flags = 0;            // ROADF_* of the main header
  const char* archive_path = nullptr;    // the host's string, held by reference
  std::string temp_dir;                  // copied at open
  bool not_first_volume = false;         // taken by RAR_GetFirstFile
  uint32_t size_limit = 0;
  bool archive_ready = false;            // opened and checked; no entry step since

  // The file header read last. The check at open reads the first one to
  // learn whether this is a later volume; it stays pending for the walk.
  std::unique_ptr<RARHeaderDataEx> header = std::make_unique<RARHeaderDataEx>();
  std::unique_ptr<wchar_t[]> link_target = std::make_unique<wchar_t[]>(kLinkTargetUnits);
  bool header_pending = false;
  int pending_read_result = 0;
  // The block of the header read last, as Kestrel's own reading of the
  // volume found it.
  BlockFinder blocks;
  FileBlock block;
  bool block_known = false;
  // The volume after the current one, once examined, and whether the
  // library would crash on opening it.
  std::string next_volume;
  bool next_volume_crashes = false;

  WalkState walk = WalkState::kNotStarted;
  bool across_volumes = false;
  uint64_t entries_read = 0;           // headers the walk has read, each entry once
  uint64_t pass_over_budget = 0;       // bytes passing over may still decode
  int listing_status = 0;              // what every entry gets while listing
  LibraryPhase phase = LibraryPhase::kIdle;
  LibraryEvents events;
  EntrySink* sink = nullptr;  // receives decoded data while extracting
};

}  // namespace kestrel::rar
