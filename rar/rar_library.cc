#include "rar/rar_library.h"

#include <cstring>
#include <vector>

#include "platform/c_character_set.h"
#include "rar/rar_status.h"
#include "rar/rar_volume_names.h"

namespace kestrel::rar {
namespace {

constexpr int kCallbackContinue = 1;
constexpr int kCallbackStop = -1;

int AnswerVolumeChange(RarHandle& rar, LPARAM mode) {
  const bool following_entry = rar.phase == LibraryPhase::kExtracting ||
                               (rar.phase == LibraryPhase::kPassingOver && rar.across_volumes);
  if (mode == RAR_VOL_ASK) {
    // The volume is absent. Asking would mean prompting, and the library
    // is not to rebuild it from anything else either.
    if (following_entry) {
      rar.events.missing_volume = true;
    } else {
      rar.events.reached_end_of_volume = true;
    }
    return kCallbackStop;
  }
  if (following_entry) {
    rar.events.moved_to_later_volume = true;
    return kCallbackContinue;
  }
  // The walk never moves to another volume by itself, and a walk within
  // one volume has nothing left to find in the next.
  rar.events.reached_end_of_volume = true;
  return kCallbackStop;
}

int TakeDecodedData(RarHandle& rar, const unsigned char* data, size_t size) {
  if (rar.phase == LibraryPhase::kPassingOver) {
    if (size > rar.pass_over_budget) {
      rar.events.budget_spent = true;
      return kCallbackStop;
    }
    rar.pass_over_budget -= size;
    return kCallbackContinue;
  }
  if (rar.phase != LibraryPhase::kExtracting || rar.sink == nullptr) return kCallbackContinue;
  return rar.sink->Write(data, size) ? kCallbackContinue : kCallbackStop;
}

int CALLBACK OnLibraryEvent(UINT message, LPARAM user_data, LPARAM first, LPARAM second) {
  RarHandle& rar = *reinterpret_cast<RarHandle*>(user_data);
  switch (message) {
    case UCM_CHANGEVOLUME:
    case UCM_CHANGEVOLUMEW:
      return AnswerVolumeChange(rar, second);
    case UCM_PROCESSDATA:
      return TakeDecodedData(rar, reinterpret_cast<const unsigned char*>(first), static_cast<size_t>(second));
    case UCM_NEEDPASSWORD:
    case UCM_NEEDPASSWORDW:
    default:
      return kCallbackStop;
  }
}

// Whether the call about to be made may open the volume after the current
// one: processing an entry that runs on into it, or reading a header once
// the current volume has no file header left.
bool MayOpenNextVolume(RarHandle& rar, LibraryPhase phase) {
  if (rar.archive == nullptr || (rar.archive_flags & ROADF_VOLUME) == 0) return false;
  if (phase == LibraryPhase::kReadingHeaders) return rar.blocks.NoFileBlockAhead();
  return (rar.header->Flags & RHDF_SPLITAFTER) != 0;
}

// The library reads a volume's headers when it opens it, before it tells
// of the change, and may read through all of them in the same call.
bool NextVolumeCrashesLibrary(RarHandle& rar) {
  const std::string next = NextVolumeName(rar.blocks.volume(), (rar.archive_flags & ROADF_NEWNUMBERING) != 0);
  if (next.empty()) return false;
  if (next != rar.next_volume) {
    rar.next_volume = next;
    rar.next_volume_crashes = BlockFinder::VolumeHoldsHazard(next.c_str());
  }
  return rar.next_volume_crashes;
}

// Runs one library call with the phase set for its callbacks. Every call
// reads on to the next file header (opening, reading a header, and
// processing an entry, which reads the header behind it), and may open the
// next volume to get there; opening reads on to a main header too. Where
// that would meet a header the library crashes on, the call is not made:
// it fails as on a damaged archive, and the volume is read no further.
template <typename Call>
int InPhase(RarHandle& rar, LibraryPhase phase, Call call) {
  const bool opening = rar.archive == nullptr;
  if ((opening ? rar.blocks.OpeningMeetsHazard() : rar.blocks.NextReadMeetsHazard()) ||
      (MayOpenNextVolume(rar, phase) && NextVolumeCrashesLibrary(rar))) {
    return ERAR_BAD_ARCHIVE;
  }
  const platform::ScopedCCharacterSet plain_characters;
  rar.phase = phase;
  const int result = call();
  rar.phase = LibraryPhase::kIdle;
  return result;
}

uint64_t PackedSize(const RARHeaderDataEx& header) {
  return static_cast<uint64_t>(header.PackSizeHigh) << 32 | header.PackSize;
}

int ReadAndFindBlock(RarHandle& rar) {
  RARHeaderDataEx& header = *rar.header;
  header.RedirName = rar.link_target.get();
  header.RedirNameSize = kLinkTargetUnits;
  rar.link_target[0] = 0;
  const int result = InPhase(rar, LibraryPhase::kReadingHeaders,
                             [&] { return RARReadHeaderEx(rar.archive.get(), &header); });
  rar.block_known = false;
  if (result != ERAR_SUCCESS) return result;
  // Whatever the library wrote, the target ends inside the buffer.
  rar.link_target[kLinkTargetUnits - 1] = 0;
  const FileBlock* block = rar.blocks.Find(header.ArcName, PackedSize(header), header.FileCRC);
  if (block != nullptr) {
    rar.block = *block;
    rar.block_known = true;
  }
  return result;
}

}  // namespace

int OpenAndCheck(RarHandle& rar, OpenMode mode) {
  rar.archive.reset();
  rar.archive_ready = false;
  rar.header_pending = false;
  rar.events = LibraryEvents{};
  if (!rar.blocks.Start(rar.archive_path)) return RAR_STATUS_NOT_RAR;

  // The library takes the name as a mutable string.
  std::vector<char> path(rar.archive_path, rar.archive_path + std::strlen(rar.archive_path) + 1);
  RAROpenArchiveDataEx request{};
  request.ArcName = path.data();
  request.OpenMode = mode == OpenMode::kList ? RAR_OM_LIST : RAR_OM_EXTRACT;
  request.Callback = OnLibraryEvent;
  request.UserData = reinterpret_cast<LPARAM>(&rar);
  rar.open_mode = mode;
  InPhase(rar, LibraryPhase::kReadingHeaders, [&] {
    rar.archive.reset(RAROpenArchiveEx(&request));
    return 0;
  });
  if (rar.archive == nullptr) {
    const int status = StatusOfOpen(request.OpenResult);
    return status == RAR_STATUS_OK ? RAR_STATUS_FATAL : status;
  }
  rar.archive_flags = request.Flags;

  rar.pending_read_result = ReadAndFindBlock(rar);
  // A first volume without a file header of its own reads as empty.
  if (rar.events.reached_end_of_volume) rar.pending_read_result = ERAR_END_ARCHIVE;
  rar.events = LibraryEvents{};
  rar.header_pending = true;
  int status = StatusOfHeaderRead(rar.pending_read_result);
  if (status == RAR_STATUS_OK && rar.block_known && !rar.block.header_intact) status = RAR_STATUS_WARNING;
  if (status != RAR_STATUS_OK && status != RAR_STATUS_END) {
    rar.archive.reset();
    return status;
  }
  rar.archive_ready = true;
  return RAR_STATUS_OK;
}

int ReadFileHeader(RarHandle& rar) {
  if (rar.header_pending) {
    rar.header_pending = false;
    return rar.pending_read_result;
  }
  return ReadAndFindBlock(rar);
}

int PassOverEntry(RarHandle& rar) {
  return InPhase(rar, LibraryPhase::kPassingOver,
                 [&] { return RARProcessFile(rar.archive.get(), RAR_SKIP, nullptr, nullptr); });
}

int DecodeWithoutOutput(RarHandle& rar) {
  return InPhase(rar, LibraryPhase::kPassingOver,
                 [&] { return RARProcessFile(rar.archive.get(), RAR_TEST, nullptr, nullptr); });
}

int DecodeEntry(RarHandle& rar, EntrySink& sink) {
  rar.sink = &sink;
  // Testing decodes and checks the data and hands every decoded block to
  // the callback, without the library creating any file of its own.
  const int result = InPhase(rar, LibraryPhase::kExtracting,
                             [&] { return RARProcessFile(rar.archive.get(), RAR_TEST, nullptr, nullptr); });
  rar.sink = nullptr;
  return result;
}

int StatusOfOpen(int library_result) {
  switch (library_result) {
    case ERAR_SUCCESS: return RAR_STATUS_OK;
    case ERAR_NO_MEMORY: return RAR_STATUS_NO_MEMORY;
    case ERAR_EOPEN: return RAR_STATUS_OPEN_ERROR;
    case ERAR_BAD_ARCHIVE: return RAR_STATUS_NOT_RAR;
    case ERAR_UNKNOWN_FORMAT: return RAR_STATUS_NOT_RAR;
    case ERAR_MISSING_PASSWORD: return RAR_STATUS_NEEDS_PASSWORD;
    case ERAR_BAD_PASSWORD: return RAR_STATUS_NEEDS_PASSWORD;
    default: return RAR_STATUS_FATAL;
  }
}

int StatusOfHeaderRead(int library_result) {
  switch (library_result) {
    case ERAR_SUCCESS: return RAR_STATUS_OK;
    case ERAR_END_ARCHIVE: return RAR_STATUS_END;
    case ERAR_NO_MEMORY: return RAR_STATUS_NO_MEMORY;
    // A chain that cannot be read further; also how the library ends a
    // walk in which it met a damaged header, which the walk has already
    // reported.
    case ERAR_BAD_DATA: return RAR_STATUS_END;
    case ERAR_MISSING_PASSWORD: return RAR_STATUS_NEEDS_PASSWORD;
    case ERAR_BAD_PASSWORD: return RAR_STATUS_NEEDS_PASSWORD;
    case ERAR_EOPEN: return RAR_STATUS_OPEN_ERROR;
    default: return RAR_STATUS_FATAL;
  }
}

int StatusOfDecode(int library_result) {
  switch (library_result) {
    case ERAR_SUCCESS: return RAR_STATUS_OK;
    case ERAR_BAD_DATA: return RAR_STATUS_CRC_ERROR;
    case ERAR_NO_MEMORY: return RAR_STATUS_NO_MEMORY;
    case ERAR_UNKNOWN_FORMAT: return RAR_STATUS_WARNING;
    case ERAR_EREFERENCE: return RAR_STATUS_WARNING;
    case ERAR_EWRITE: return RAR_STATUS_WRITE_ERROR;
    case ERAR_ECREATE: return RAR_STATUS_CREATE_ERROR;
    case ERAR_EOPEN: return RAR_STATUS_OPEN_ERROR;
    case ERAR_MISSING_PASSWORD: return RAR_STATUS_NEEDS_PASSWORD;
    case ERAR_BAD_PASSWORD: return RAR_STATUS_NEEDS_PASSWORD;
    default: return RAR_STATUS_FATAL;
  }
}

}  // namespace kestrel::rar
