#include "rar/rar_library.h"

#include <cstring>
#include <vector>

#include "rar/rar_status.h"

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

int CALLBACK OnLibraryEvent(UINT message, LPARAM user_data, LPARAM first, LPARAM second) {
  RarHandle& rar = *reinterpret_cast<RarHandle*>(user_data);
  switch (message) {
    case UCM_CHANGEVOLUME:
    case UCM_CHANGEVOLUMEW:
      return AnswerVolumeChange(rar, second);
    case UCM_PROCESSDATA:
      if (rar.phase != LibraryPhase::kExtracting || rar.sink == nullptr) return kCallbackContinue;
      return rar.sink->Write(reinterpret_cast<const unsigned char*>(first), static_cast<size_t>(second))
                 ? kCallbackContinue
                 : kCallbackStop;
    case UCM_NEEDPASSWORD:
    case UCM_NEEDPASSWORDW:
    default:
      return kCallbackStop;
  }
}

// Runs one library call with the phase set for its callbacks.
template <typename Call>
int InPhase(RarHandle& rar, LibraryPhase phase, Call call) {
  rar.phase = phase;
  const int result = call();
  rar.phase = LibraryPhase::kIdle;
  return result;
}

}  // namespace

int OpenAndCheck(RarHandle& rar) {
  rar.archive.reset();
  rar.archive_ready = false;
  rar.header_pending = false;
  rar.events = VolumeEvents{};

  // The library takes the name as a mutable string.
  std::vector<char> path(rar.archive_path, rar.archive_path + std::strlen(rar.archive_path) + 1);
  RAROpenArchiveDataEx request{};
  request.ArcName = path.data();
  request.OpenMode = RAR_OM_EXTRACT;
  request.Callback = OnLibraryEvent;
  request.UserData = reinterpret_cast<LPARAM>(&rar);
  rar.phase = LibraryPhase::kReadingHeaders;
  rar.archive.reset(RAROpenArchiveEx(&request));
  rar.phase = LibraryPhase::kIdle;
  if (rar.archive == nullptr) {
    const int status = StatusOfOpen(request.OpenResult);
    return status == RAR_STATUS_OK ? RAR_STATUS_FATAL : status;
  }
  rar.archive_flags = request.Flags;

  rar.pending_read_result = ReadFileHeader(rar);
  // A first volume without a file header of its own reads as empty.
  if (rar.events.reached_end_of_volume) rar.pending_read_result = ERAR_END_ARCHIVE;
  rar.events = VolumeEvents{};
  rar.header_pending = true;
  const int status = StatusOfHeaderRead(rar.pending_read_result);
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
  return InPhase(rar, LibraryPhase::kReadingHeaders,
                 [&] { return RARReadHeaderEx(rar.archive.get(), rar.header.get()); });
}

int PassOverEntry(RarHandle& rar) {
  return InPhase(rar, LibraryPhase::kPassingOver,
                 [&] { return RARProcessFile(rar.archive.get(), RAR_SKIP, nullptr, nullptr); });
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
    case ERAR_BAD_DATA: return RAR_STATUS_WARNING;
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
