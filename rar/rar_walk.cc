#include "rar/rar_walk.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "api/temp_name.h"
#include "api/temp_path.h"
#include "rar/rar_library.h"
#include "rar/rar_links.h"
#include "rar/rar_names.h"
#include "rar/rar_status.h"

namespace kestrel::rar {
namespace {

// The longest temporary directory an open accepts, "/" and the longest name.
constexpr size_t kTempPathCapacity = kMaxTempDirLength + 1 + kHostTempNameCapacity;
constexpr unsigned kFirstUnpackVersionOfLaterVolumes = 29;
constexpr uint64_t kDictionaryUnit = 1024;  // the library gives dictionary sizes in KiB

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

uint64_t DictionaryBytes(const RARHeaderDataEx& header) { return header.DictSize * kDictionaryUnit; }

int EndWalk(RarHandle& rar, int status) {
  rar.walk = WalkState::kEnded;
  return status;
}

// The library can decode nothing more: it is opened again to read headers
// only, past the entries the walk has read, and every later entry is
// reported with status.
void ListTheRest(RarHandle& rar, int status) {
  rar.listing_status = status;
  rar.walk = WalkState::kEnded;
  if (OpenAndCheck(rar, OpenMode::kList) != RAR_STATUS_OK) return;
  // A listing never serves as the start of a new walk.
  rar.archive_ready = false;
  for (uint64_t passed = 0; passed < rar.entries_read;) {
    const int read = ReadFileHeader(rar);
    if (read != ERAR_SUCCESS || rar.events.reached_end_of_volume) return;
    if ((rar.header->Flags & RHDF_SPLITBEFORE) == 0) ++passed;
    if (PassOverEntry(rar) != ERAR_SUCCESS) return;
  }
  rar.walk = WalkState::kListing;
}

// Moves past an entry that is not extracted. Outside a solid stream the
// library jumps over its data. Inside one it has to decode it, which needs
// the password of an encrypted entry and the whole dictionary an entry
// claims, and costs the walk's pass-over budget; where one of these is
// lacking, the library can decode nothing more and the rest is listed.
void PassOver(RarHandle& rar) {
  const RARHeaderDataEx& header = *rar.header;
  const bool decodes = rar.walk == WalkState::kWalking && (rar.archive_flags & ROADF_SOLID) != 0;
  if (!decodes || (header.Flags & RHDF_ENCRYPTED) != 0) {
    if (PassOverEntry(rar) == ERAR_SUCCESS) return;
    if (decodes) {
      ListTheRest(rar, RAR_STATUS_ENCRYPTED);
    } else {
      rar.walk = WalkState::kEnded;
    }
    return;
  }
  // Links, copies and hard links have nothing to decode.
  const bool holds_data = header.RedirType == kNoRedirection;
  if (holds_data && DictionaryBytes(header) > kMaxDictionaryBytes) return ListTheRest(rar, RAR_STATUS_NO_MEMORY);
  if (holds_data && UnpackedSize(header) > rar.pass_over_budget) return ListTheRest(rar, RAR_STATUS_TOO_LARGE);
  const int result = DecodeWithoutOutput(rar);
  if (rar.events.budget_spent) return ListTheRest(rar, RAR_STATUS_TOO_LARGE);
  // Damaged data still leaves the library behind the entry.
  if (result != ERAR_SUCCESS && result != ERAR_BAD_DATA) rar.walk = WalkState::kEnded;
}

int Refuse(RarHandle& rar, int status) {
  PassOver(rar);
  return status;
}

int Extract(RarHandle& rar, const char* path) {
  const RARHeaderDataEx& header = *rar.header;
  // Whatever follows the entry's recorded size then is its streams' data.
  const uint64_t ceiling = kLibraryHandsOutStreams ? UnpackedSize(header) : EntrySink::kNoCeiling;
  EntrySink sink;
  if (!sink.Create(path, ceiling)) return Refuse(rar, RAR_STATUS_CREATE_ERROR);
  const int result = DecodeEntry(rar, sink);
  int status = StatusOfDecode(result);
  if (sink.failed()) {
    status = RAR_STATUS_WRITE_ERROR;
  } else if (rar.events.missing_volume) {
    // The entry goes on in a volume that is not there: its data is
    // incomplete, and the walk cannot go on past it.
    status = RAR_STATUS_CRC_ERROR;
    rar.walk = WalkState::kEnded;
  } else if (status == RAR_STATUS_OK && sink.written() != UnpackedSize(header)) {
    status = RAR_STATUS_CRC_ERROR;
  }
  if (status == RAR_STATUS_OK && !sink.Keep()) status = RAR_STATUS_WRITE_ERROR;
  if (status != RAR_STATUS_OK) sink.Discard();
  // Without the memory this entry needs (a library may take its
  // dictionary's size for more than it can ever hold), a solid stream can
  // be decoded no further.
  if (result == ERAR_NO_MEMORY && (rar.archive_flags & ROADF_SOLID) != 0) ListTheRest(rar, RAR_STATUS_NO_MEMORY);
  return status;
}

// A link's file holds the text of its target; the library decodes nothing
// for it.
int ExtractLink(RarHandle& rar, const char* path) {
  std::string target;
  const LinkText read =
      ReadLinkTarget(*rar.header, rar.link_target.get(), rar.block_known ? &rar.block : nullptr, rar.blocks, &target);
  if (read == LinkText::kUnavailable) return Refuse(rar, RAR_STATUS_REFERENCE);
  if (read == LinkText::kDamaged) return Refuse(rar, RAR_STATUS_CRC_ERROR);
  if (target.size() > rar.size_limit) return Refuse(rar, RAR_STATUS_TOO_LARGE);
  EntrySink sink;
  if (!sink.Create(path)) return Refuse(rar, RAR_STATUS_CREATE_ERROR);
  const bool written = sink.Write(reinterpret_cast<const unsigned char*>(target.data()), target.size()) && sink.Keep();
  if (!written) sink.Discard();
  PassOver(rar);
  return written ? RAR_STATUS_OK : RAR_STATUS_WRITE_ERROR;
}

int AcceptEntry(RarHandle& rar, char* entry_name, char* temp_name) {
  const RARHeaderDataEx& header = *rar.header;
  char name[kMaxReportedNameLength + 1];
  ReportedEntryName(header.FileNameW, name, sizeof name);
  CopyTruncated(entry_name, kHostEntryNameCapacity, name);
  const char* temp = NextTempName(Family::kRar);
  CopyTruncated(temp_name, kHostTempNameCapacity, temp);

  if (rar.walk == WalkState::kListing) return Refuse(rar, rar.listing_status);
  if (header.Flags & RHDF_ENCRYPTED) return Refuse(rar, RAR_STATUS_ENCRYPTED);
  if (UnpackedSize(header) > rar.size_limit) return Refuse(rar, RAR_STATUS_TOO_LARGE);
  const bool link = IsLink(header.RedirType);
  if (header.RedirType != kNoRedirection && !link) return Refuse(rar, RAR_STATUS_REFERENCE);
  if (!link && DictionaryBytes(header) > kMaxDictionaryBytes) return Refuse(rar, RAR_STATUS_NO_MEMORY);
  char path[kTempPathCapacity];
  if (!JoinTempPath(rar.temp_dir.c_str(), temp, path, sizeof path)) return Refuse(rar, RAR_STATUS_CREATE_ERROR);
  return link ? ExtractLink(rar, path) : Extract(rar, path);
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
    if ((header.Flags & RHDF_SPLITBEFORE) == 0) ++rar.entries_read;
    // A file header whose checksum fails is reported without names; the
    // library has read past it and the walk goes on behind its entry.
    if (rar.block_known && !rar.block.header_intact) return Refuse(rar, RAR_STATUS_WARNING);
    const bool directory = (header.Flags & RHDF_DIRECTORY) != 0;
    const bool continued = (header.Flags & RHDF_SPLITBEFORE) != 0;
    if (!directory && (rar.across_volumes || !continued)) return AcceptEntry(rar, entry_name, temp_name);
    PassOver(rar);
  }
}

}  // namespace

int PrepareWalk(RarHandle& rar) {
  if (!rar.archive_ready || rar.open_mode != OpenMode::kExtract) {
    const int status = OpenAndCheck(rar, OpenMode::kExtract);
    if (status != RAR_STATUS_OK) {
      rar.walk = WalkState::kNotStarted;
      return status;
    }
  }
  rar.not_first_volume = IsNotFirstVolume(rar.archive_flags, rar.pending_read_result, *rar.header);
  rar.across_volumes = IsSolidVolumeSet(rar.archive_flags);
  rar.events = LibraryEvents{};
  rar.entries_read = 0;
  rar.pass_over_budget = std::max<uint64_t>(kMinPassOverBudget, rar.size_limit);
  rar.walk = WalkState::kWalking;
  return RAR_STATUS_OK;
}

int RarEntryStep(RarHandle& rar, char* entry_name, char* temp_name) {
  rar.archive_ready = false;
  if (rar.walk == WalkState::kNotStarted) return RAR_STATUS_FATAL;
  if (rar.walk == WalkState::kEnded) return RAR_STATUS_END;
  if (rar.archive == nullptr) return RAR_STATUS_FATAL;
  // A solid set decodes only from its first volume.
  if (IsSolidVolumeSet(rar.archive_flags) && rar.not_first_volume) return RAR_STATUS_SOLID_NOT_FIRST;
  return WalkToNextFile(rar, entry_name, temp_name);
}

}  // namespace kestrel::rar
