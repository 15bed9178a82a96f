#include "rar/rar_walk.h"

#include <cstdint>

#include "api/temp_name.h"
#include "api/temp_path.h"
#include "rar/rar_library.h"
#include "rar/rar_names.h"
#include "rar/rar_status.h"

namespace kestrel::rar {
namespace {

// The longest temporary directory an open accepts, "/" and the longest name.
constexpr size_t kTempPathCapacity = kMaxTempDirLength + 1 + kHostTempNameCapacity;
constexpr unsigned kFirstUnpackVersionOfLaterVolumes = 29;

// A later volume of a set: its first file continues one from before, or
// the set marks its first volume and this is not it. Archives older than
// the first-volume flag only tell by the first rule.
bool IsNotFirstVolume(unsigned archive_flags, int first_read_result, const RARHeaderDataEx& first) {
  if (first_read_result != ERAR_SUCCESS) return false;
  if (first.Flags & RHDF_SPLITBEFORE) return true;
  const bool volume = (archive_flags & ROADF_VOLUME) != 0;
  const bool marked_first = (archive_flags & ROADF_FIRSTVOLUME) != 0;
  return volume && !marked_first && first.UnpVer >= kFirstUnpackVersionOfLaterVolumes;
}

bool IsSolidVolumeSet(unsigned archive_flags) {
  return (archive_flags & ROADF_SOLID) && (archive_flags & ROADF_VOLUME);
}

uint64_t UnpackedSize(const RARHeaderDataEx& header) {
  return static_cast<uint64_t>(header.UnpSizeHigh) << 32 | header.UnpSize;
}

int EndWalk(RarHandle& rar, int status) {
  rar.walk = WalkState::kEnded;
  return status;
}

// Passes over a refused entry. When the library cannot get past it (an
// encrypted entry in a solid stream needs the password even to be passed
// over), the walk ends behind the refusal.
int Refuse(RarHandle& rar, int status) {
  if (PassOverEntry(rar) != ERAR_SUCCESS) rar.walk = WalkState::kEnded;
  return status;
}

int Extract(RarHandle& rar, const char* path) {
  const RARHeaderDataEx& header = *rar.header;
  EntrySink sink;
  if (!sink.Create(path)) return Refuse(rar, RAR_STATUS_CREATE_ERROR);
  const int result = DecodeEntry(rar, sink);
  int status = StatusOfDecode(result);
  if (sink.failed()) {
    status = RAR_STATUS_WRITE_ERROR;
  } else if (rar.events.missing_volume) {
    // The entry goes on in a volume that is not there: its data is
    // incomplete, and the walk cannot go on past it.
    status = RAR_STATUS_CRC_ERROR;
    rar.walk = WalkState::kEnded;
  } else if (status == RAR_STATUS_OK && header.RedirType == 0 && sink.written() != UnpackedSize(header)) {
    // Links carry no data of their own; every other entry must deliver the
    // size its header gives.
    status = RAR_STATUS_CRC_ERROR;
  }
  if (status == RAR_STATUS_OK && !sink.Keep()) status = RAR_STATUS_WRITE_ERROR;
  if (status != RAR_STATUS_OK) sink.Discard();
  return status;
}

int AcceptEntry(RarHandle& rar, char* entry_name, char* temp_name) {
  const RARHeaderDataEx& header = *rar.header;
  char name[kMaxReportedNameLength + 1];
  ReportedEntryName(header.FileNameW, name, sizeof name);
  CopyTruncated(entry_name, kHostEntryNameCapacity, name);
  const char* temp = NextTempName(Family::kRar);
  CopyTruncated(temp_name, kHostTempNameCapacity, temp);

  if (header.Flags & RHDF_ENCRYPTED) return Refuse(rar, RAR_STATUS_ENCRYPTED);
  if (UnpackedSize(header) > rar.size_limit) return Refuse(rar, RAR_STATUS_TOO_LARGE);
  char path[kTempPathCapacity];
  if (!JoinTempPath(rar.temp_dir.c_str(), temp, path, sizeof path)) return Refuse(rar, RAR_STATUS_CREATE_ERROR);
  return Extract(rar, path);
}

int WalkToNextFile(RarHandle& rar, char* entry_name, char* temp_name) {
  for (;;) {
    if (rar.walk == WalkState::kEnded) return RAR_STATUS_END;
    // After an entry whose data went on into a later volume, a walk within
    // one volume has read all of its own.
    if (!rar.across_volumes && rar.events.moved_to_later_volume) return EndWalk(rar, RAR_STATUS_END);

    const int read = ReadFileHeader(rar);
    if (rar.events.reached_end_of_volume) return EndWalk(rar, RAR_STATUS_END);
    const int status = StatusOfHeaderRead(read);
    // The library does not move past a header it could not read.
    if (status != RAR_STATUS_OK) return EndWalk(rar, status);

    const RARHeaderDataEx& header = *rar.header;
    const bool directory = (header.Flags & RHDF_DIRECTORY) != 0;
    const bool continued = (header.Flags & RHDF_SPLITBEFORE) != 0;
    if (!directory && (rar.across_volumes || !continued)) return AcceptEntry(rar, entry_name, temp_name);
    if (PassOverEntry(rar) != ERAR_SUCCESS) return EndWalk(rar, RAR_STATUS_END);
  }
}

}  // namespace

int PrepareWalk(RarHandle& rar) {
  if (!rar.archive_ready) {
    const int status = OpenAndCheck(rar);
    if (status != RAR_STATUS_OK) {
      rar.walk = WalkState::kNotStarted;
      return status;
    }
  }
  rar.not_first_volume = IsNotFirstVolume(rar.archive_flags, rar.pending_read_result, *rar.header);
  rar.across_volumes = IsSolidVolumeSet(rar.archive_flags);
  rar.events = VolumeEvents{};
  rar.walk = WalkState::kWalking;
  return RAR_STATUS_OK;
}

int RarEntryStep(RarHandle& rar, char* entry_name, char* temp_name) {
  rar.archive_ready = false;
  if (rar.walk == WalkState::kNotStarted || rar.archive == nullptr) return RAR_STATUS_FATAL;
  // A solid set decodes only from its first volume.
  if (IsSolidVolumeSet(rar.archive_flags) && rar.not_first_volume) return RAR_STATUS_SOLID_NOT_FIRST;
  return WalkToNextFile(rar, entry_name, temp_name);
}

}  // namespace kestrel::rar
