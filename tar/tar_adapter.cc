// The TAR family: tar, cpio and ar archives, plain or behind gzip, bzip2 or
// compress, RPM packages with a gzip payload, and lone compressed files as
// archives of one member. Each get call passes over directories, tests the
// size limit and extracts the next entry into its temporary file.
#include <memory>
#include <string>

#include "api/family_adapter.h"
#include "api/handle_tag.h"
#include "api/temp_name.h"
#include "api/temp_path.h"
#include "include/kestrel.h"
#include "tar/kind.h"
#include "tar/tar_exception.h"
#include "tar/tar_handle.h"

namespace kestrel::tar {
namespace {

constexpr size_t kPathCapacity = 4096;
constexpr int64_t kFirstSizeBeyond32Bits = int64_t{1} << 32;

bool IsDirectoryName(const std::string& name) { return !name.empty() && name.back() == '/'; }

// A size the stream does not record (negative: only a lone member's) is
// admitted whatever the limit; the copy is bounded by the limit instead.
bool AdmittedBySize(int64_t size, uint32_t limit) {
  if (size < 0) return true;
  if (size >= kFirstSizeBeyond32Bits) return false;
  return size <= static_cast<int64_t>(limit);
}

// 0 when the entry was extracted, else the TARERR_* code of the outcome.
// The usual outcomes (the end of the archive among them) come back as codes:
// an exception per archive costs more than the rest of a small one's walk.
constexpr int32_t kExtracted = 0;

int32_t ExtractNextEntry(CTarHandle& tar, char* entry_name, char* temp_name) {
  CEntryStatus entry;
  for (;;) {
    if (!tar.NextEntry(entry)) return TARERR_NO_MORE;
    if (!IsDirectoryName(entry.name)) break;
    tar.SkipCurrent();
  }
  if (!AdmittedBySize(entry.size, tar.sizeLimit)) {
    tar.SkipCurrent();
    return TARERR_TOO_BIG;
  }
  CopyTruncated(entry_name, kHostEntryNameCapacity, entry.name.c_str());
  const char* name = NextTempName(Family::kTar);
  CopyTruncated(temp_name, kHostTempNameCapacity, name);
  char path[kPathCapacity];
  if (!JoinTempPath(tar.tempDir, name, path, sizeof path)) {
    tar.SkipCurrent();
    return TARERR_EXTRACT;
  }
  switch (tar.Extract(path)) {
    case ExtractOutcome::kExtracted: return kExtracted;
    case ExtractOutcome::kOverLimit: return TARERR_TOO_BIG;
    case ExtractOutcome::kFailed: break;
  }
  // Also when the temporary name is taken: the family has no row of its
  // own for a file that cannot be created.
  return TARERR_EXTRACT;
}

int GetFile(void* handle, char* entry_name, char* temp_name, bool first) {
  auto& tar = *static_cast<CTarHandle*>(handle);
  try {
    if (first) tar.SkipCurrent();
    const int32_t outcome = ExtractNextEntry(tar, entry_name, temp_name);
    return outcome == kExtracted ? RESULT_OK : MapTarError(outcome);
  } catch (const CTar32Exception& error) {
    return MapTarError(error.code());
  } catch (...) {
    return RESULT_FAILURE;
  }
}

}  // namespace

void* OpenArchive(const char* archive_path, const char* temp_dir, unsigned size_limit) {
  try {
    auto tar = std::make_unique<CTarHandle>(archive_path, temp_dir, size_limit);
    if (!tar->Open(archive_path, "rb", KIND_AUTO)) throw CTar32Exception("Bad file", TARERR_BAD_FILE);
    return HostHandle(tar.release());
  } catch (...) {
    return nullptr;
  }
}

int GetFirstFile(void* handle, char* entry_name, char* temp_name) {
  if (handle == nullptr) return RESULT_FAILURE;
  return GetFile(handle, entry_name, temp_name, true);
}

int GetNextFile(void* handle, char* entry_name, char* temp_name) {
  if (handle == nullptr) return RESULT_FAILURE;
  return GetFile(handle, entry_name, temp_name, false);
}

bool CloseArchive(void* handle) {
  try {
    delete static_cast<CTarHandle*>(handle);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace kestrel::tar
