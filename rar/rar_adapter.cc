// The RAR family over the UnRAR library: the library reads headers and
// decodes; the adapter walks the entries, refuses what must not be
// extracted, names the entries and writes every temporary file itself.
#include <cstring>
#include <memory>

#include "api/family_adapter.h"
#include "api/handle_tag.h"
#include "platform/error_mode.h"
#include "rar/rar_handle.h"
#include "rar/rar_library.h"
#include "rar/rar_status.h"
#include "rar/rar_walk.h"

namespace kestrel::rar {
namespace {

// No critical-error box and no open-file error box.
constexpr unsigned kErrorModeNoBoxes = 0x8001;

}  // namespace

void* OpenArchive(const char* archive_path, const char* temp_dir, unsigned size_limit) {
  auto rar = std::make_unique<RarHandle>();
  int status = RAR_STATUS_PATH_TOO_LONG;
  if (std::strlen(archive_path) <= kMaxArchivePathLength && std::strlen(temp_dir) <= kMaxTempDirLength) {
    rar->archive_path = archive_path;
    rar->size_limit = size_limit;
    rar->temp_dir = temp_dir;
    platform::SetErrorMode(kErrorModeNoBoxes);
    status = OpenAndCheck(*rar, OpenMode::kExtract);
  }
  // The host is not told why: any failure is a null handle.
  if (status != RAR_STATUS_OK) return nullptr;
  return HostHandle(rar.release());
}

int GetFirstFile(void* handle, char* entry_name, char* temp_name) {
  RarHandle& rar = *static_cast<RarHandle*>(handle);
  int status = PrepareWalk(rar);
  if (status == RAR_STATUS_OK) status = RarEntryStep(rar, entry_name, temp_name);
  return MapRarStatus(status);
}

int GetNextFile(void* handle, char* entry_name, char* temp_name) {
  RarHandle& rar = *static_cast<RarHandle*>(handle);
  return MapRarStatus(RarEntryStep(rar, entry_name, temp_name));
}

bool CloseArchive(void* handle) {
  std::unique_ptr<RarHandle> rar(static_cast<RarHandle*>(handle));
  if (rar == nullptr || rar->archive == nullptr) return true;
  return RARCloseArchive(rar->archive.release()) == ERAR_SUCCESS;
}

}  // namespace kestrel::rar
