// The ARJ family's four operations over the engine: the walk that finds the
// next entry to extract, the refusals before extraction, and following an
// entry split over volumes into the next volume files.
#include <cstdio>
#include <new>

#include "api/family_adapter.h"
#include "api/handle_tag.h"
#include "api/temp_name.h"
#include "api/temp_path.h"
#include "arj/arj_engine_state.h"
#include "arj/arj_errors.h"
#include "arj/arj_extract.h"
#include "arj/arj_format.h"
#include "arj/arj_handle.h"
#include "arj/arj_header.h"
#include "arj/arj_header_search.h"
#include "arj/arj_volume_name.h"
#include "include/kestrel.h"
#include "platform/codepage.h"
#include "platform/file_stream.h"
#include "platform/open_regular_file.h"

namespace kestrel::arj {
namespace {

constexpr uint8_t kTypeNotExtractedBits = 0x07;  // directories, labels, special files
constexpr ArjException kNone{};

ArjException Raise(int code) { return ArjException{0, code}; }

// The operation's first recorded error, else the step's own code.
ArjException Fail(int defaultCode) {
  const int recorded = Engine().callError;
  return Raise(recorded != ARJ_ERR_NONE ? recorded : defaultCode);
}

// Every operation clears the recorded error and points the engine at the
// handle it works on.
void BeginOperation(ArjHandle& handle) {
  ArjEngineState& engine = Engine();
  engine.callError = ARJ_ERR_NONE;
  engine.buffers = {handle.headerBuffer, handle.commentBuffer, handle.targetName, handle.continuedName,
                    &handle.timeZone};
  engine.archive = handle.archive.get();
}

ArjException RewindArchive(ArjHandle& handle) {
  BeginOperation(handle);
  if (!handle.archive) return Raise(ARJ_ERR_GENERAL);  // a volume failed to open: nothing to rewind
  handle.exhausted = false;
  platform::SeekFile(handle.archive.get(), 0, SEEK_SET);
  if (!ReadArjHeader(true, handle.archive.get())) return Fail(ARJ_ERR_NOT_ARJ);
  return kNone;
}

// Gives up a split entry whose next part cannot be had: its file goes.
ArjException AbandonSplitEntry(const char* tempPath, int code) {
  CloseEngineOutputs();
  platform::RemoveFile(tempPath);
  return Raise(code);
}

// A part's data starts at its resume offset within the entry: for a
// continuation the bytes written so far, for any other part a gap of zeros.
bool ExceedsLimit(const ArjHandle& handle) {
  const ArjHeader& h = Engine().header;
  return uint64_t{h.resumeOffset} + h.originalSize > handle.sizeLimit;
}

// Text entries are extracted like binary ones; continuation parts at the
// start of a volume, directories, labels and special files are not.
bool IsPassedOver(const ArjHeader& h) {
  if (h.flags & ARJ_FLAG_CONTINUED) return true;
  return h.fileType != ARJ_TYPE_TEXT && (h.fileType & kTypeNotExtractedBits) != 0;
}

// A damaged header tells nothing of where the next one starts: the walk
// goes on at the next header that checks out. Without one, or at the end of
// the file, the calls after this one report the end.
void PassOverDamagedHeader(ArjHandle& handle) {
  std::FILE* archive = handle.archive.get();
  if (std::feof(archive) || !SeekNextArjHeader(archive, Engine().header.headerPos + 1)) handle.exhausted = true;
}

// Reads local headers until one to extract; passes over the others.
ArjException FindNextEntry(ArjHandle& handle) {
  ArjEngineState& engine = Engine();
  if (handle.exhausted) return Raise(ARJ_STATUS_END);
  for (;;) {
    if (!ReadArjHeader(false, handle.archive.get())) {
      if (!engine.header.endOfArchive) PassOverDamagedHeader(handle);
      return Fail(ARJ_STATUS_END);
    }
    if (!IsPassedOver(engine.header)) return kNone;
    SkipEntryData();
  }
}

// Follows a split entry through the following volumes until its last part.
ArjException ExtractFollowingParts(ArjHandle& handle, const char* tempPath) {
  ArjEngineState& engine = Engine();
  handle.stopped = true;
  for (;;) {
    if (!NextVolumeName(handle.archivePath)) return AbandonSplitEntry(tempPath, ARJ_ERR_CANT_OPEN);
    engine.archive = nullptr;
    // The set, not the host, names this file: anything but a regular file
    // (a FIFO would block the call) counts as a volume that cannot be opened.
    handle.archive.reset(platform::OpenRegularFile(handle.archivePath));
    if (!handle.archive) return AbandonSplitEntry(tempPath, ARJ_ERR_CANT_OPEN);
    engine.archive = handle.archive.get();
    if (!ReadArjHeader(true, engine.archive)) return Fail(ARJ_ERR_NOT_ARJ);
    if (!ReadArjHeader(false, engine.archive)) return Fail(ARJ_ERR_GENERAL);
    // Whatever else the volume holds must not pass for the entry's next part.
    if (!ContinuesSplitEntry()) return AbandonSplitEntry(tempPath, ARJ_ERR_GENERAL);
    // The size limit holds for the whole entry, not for its first part only.
    if (ExceedsLimit(handle)) return AbandonSplitEntry(tempPath, ARJ_STATUS_TOO_LARGE);
    if (!ExtractEntry(tempPath)) return Fail(ARJ_ERR_GENERAL);
    if (!engine.header.split) return kNone;
  }
}

ArjException ExtractNext(ArjHandle& handle, char* entryName, char* tempName) {
  BeginOperation(handle);
  if (handle.stopped) return Raise(ARJ_STATUS_END);
  if (const ArjException raised = FindNextEntry(handle)) return raised;
  ArjEngineState& engine = Engine();
  const ArjHeader& h = engine.header;

  const char* name = NextTempName(Family::kArj);
  CopyTruncated(tempName, kHostTempNameCapacity, name);
  CopyTruncated(entryName, kEntryNameCapacity, engine.entryName);
  if (!engine.ansiNames) platform::OemToCharA(entryName, entryName);
  char tempPath[kPathCapacity];
  if (!JoinTempPath(handle.tempDir, name, tempPath, sizeof tempPath)) {
    SkipEntryData();
    return Raise(ARJ_ERR_GENERAL);
  }

  if (h.garbled) {
    SkipEntryData();
    return Raise(ARJ_STATUS_GARBLED);
  }
  if (ExceedsLimit(handle)) {
    SkipEntryData();
    return Raise(ARJ_STATUS_TOO_LARGE);
  }
  if (!ExtractEntry(tempPath)) return Fail(ARJ_ERR_GENERAL);
  if (h.split) return ExtractFollowingParts(handle, tempPath);
  return kNone;
}

// Maps what a get call's step raised; anything else that escapes (an
// allocation failure) is a plain failure. A temporary file the engine still
// holds open is closed, and stays on disk.
template <typename Step>
int RunGetCall(void* opaque, Step step) {
  auto& handle = *static_cast<ArjHandle*>(opaque);
  ArjException raised;
  try {
    raised = step(handle);
  } catch (...) {
    CloseEngineOutputs();
    return RESULT_FAILURE;
  }
  if (!raised) return RESULT_OK;
  CloseEngineOutputs();
  return MapArjCode(raised.code);
}

}  // namespace

void* OpenArchive(const char* archive_path, const char* temp_dir, unsigned size_limit) {
  auto* handle = new (std::nothrow) ArjHandle;
  if (handle == nullptr) return nullptr;
  try {
    BeginOperation(*handle);
    // The host's path buffer is written to when a set moves to its next volume.
    handle->archivePath = const_cast<char*>(archive_path);
    handle->tempDir = temp_dir;
    handle->sizeLimit = size_limit;
    handle->archive.reset(platform::OpenFileForReading(archive_path));
    if (handle->archive && !RewindArchive(*handle)) return HostHandle(handle);
  } catch (...) {
    // Whatever went wrong, the open fails the same way: no handle.
  }
  Engine().archive = nullptr;
  delete handle;
  return nullptr;
}

int GetFirstFile(void* handle, char* entry_name, char* temp_name) {
  return RunGetCall(handle, [&](ArjHandle& arj) {
    if (const ArjException raised = RewindArchive(arj)) return raised;
    return ExtractNext(arj, entry_name, temp_name);
  });
}

int GetNextFile(void* handle, char* entry_name, char* temp_name) {
  return RunGetCall(handle, [&](ArjHandle& arj) { return ExtractNext(arj, entry_name, temp_name); });
}

bool CloseArchive(void* handle) {
  auto* arj = static_cast<ArjHandle*>(handle);
  if (arj == nullptr) return true;
  ArjEngineState& engine = Engine();
  if (engine.archive == arj->archive.get()) engine.archive = nullptr;
  delete arj;
  return true;
}

}  // namespace kestrel::arj
