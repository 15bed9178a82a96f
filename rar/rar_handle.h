// The object behind a RAR archive handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "api/handle_tag.h"
#include "rar/rar_entry_sink.h"
#include "rar/unrar_dll.h"

namespace kestrel::rar {

// The longest paths an open accepts.
constexpr size_t kMaxArchivePathLength = 1024;
constexpr size_t kMaxTempDirLength = 1023;

// What the library is busy with when it calls back; its volume changes are
// answered by it.
enum class LibraryPhase { kIdle, kReadingHeaders, kPassingOver, kExtracting };

enum class WalkState {
  kNotStarted,  // no RAR_GetFirstFile has prepared a walk
  kWalking,
  kEnded,  // every further get call reports the end, until a restart
};

// Volume changes the library asked for since the walk started.
struct VolumeEvents {
  bool reached_end_of_volume = false;  // header reading came to the volume's end
  bool moved_to_later_volume = false;  // an entry's data went on in a later volume
  bool missing_volume = false;         // a volume an entry continues into is absent
};

struct LibraryArchiveCloser {
  void operator()(void* archive) const { RARCloseArchive(archive); }
};
using LibraryArchive = std::unique_ptr<void, LibraryArchiveCloser>;

struct RarHandle : TaggedHandle<Family::kRar> {
  // The library's archive: the open volume, its main-header flags, the
  // decoder with its window.
  LibraryArchive archive;
  unsigned archive_flags = 0;            // ROADF_* of the main header
  const char* archive_path = nullptr;    // the host's string, held by reference
  std::string temp_dir;                  // copied at open
  bool not_first_volume = false;         // taken by RAR_GetFirstFile
  uint32_t size_limit = 0;
  bool archive_ready = false;            // opened and checked; no entry step since

  // The file header read last. The check at open reads the first one to
  // learn whether this is a later volume; it stays pending for the walk.
  std::unique_ptr<RARHeaderDataEx> header = std::make_unique<RARHeaderDataEx>();
  bool header_pending = false;
  int pending_read_result = 0;

  WalkState walk = WalkState::kNotStarted;
  bool across_volumes = false;
  LibraryPhase phase = LibraryPhase::kIdle;
  VolumeEvents events;
  EntrySink* sink = nullptr;  // receives decoded data while extracting
};

}  // namespace kestrel::rar
