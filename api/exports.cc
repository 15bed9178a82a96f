// The twenty exported functions. Each forwards to its family's adapter inside
// a last guard: opens return null, get calls RESULT_FAILURE and closes false
// for anything the adapter let through.
#include "api/family_adapter.h"
#include "include/kestrel.h"

namespace {

template <typename Call>
void* GuardedOpen(Call call) noexcept {
  try {
    return call();
  } catch (...) {
    return nullptr;
  }
}

template <typename Call>
int GuardedGet(void* handle, Call call) noexcept {
  if (handle == nullptr) return RESULT_FAILURE;
  try {
    return call();
  } catch (...) {
    return RESULT_FAILURE;
  }
}

template <typename Call>
bool GuardedClose(Call call) noexcept {
  try {
    return call();
  } catch (...) {
    return false;
  }
}

}  // namespace

#define KESTREL_EXPORT_FAMILY(PREFIX, ns)                                                        \
  extern "C" KESTREL_API KESTREL_HANDLE KESTREL_CALL PREFIX##_OpenArchive(                      \
      const char* archive_path, const char* temp_dir, unsigned size_limit) {                    \
    if (archive_path == nullptr || temp_dir == nullptr) return nullptr;                         \
    return GuardedOpen([&] { return kestrel::ns::OpenArchive(archive_path, temp_dir, size_limit); }); \
  }                                                                                             \
  extern "C" KESTREL_API int KESTREL_CALL PREFIX##_GetFirstFile(KESTREL_HANDLE handle,         \
                                                                char* entry_name,               \
                                                                char* temp_name) {              \
    return GuardedGet(handle,                                                                   \
                      [&] { return kestrel::ns::GetFirstFile(handle, entry_name, temp_name); }); \
  }                                                                                             \
  extern "C" KESTREL_API int KESTREL_CALL PREFIX##_GetNextFile(KESTREL_HANDLE handle,          \
                                                               char* entry_name,                \
                                                               char* temp_name) {               \
    return GuardedGet(handle,                                                                   \
                      [&] { return kestrel::ns::GetNextFile(handle, entry_name, temp_name); }); \
  }                                                                                             \
  extern "C" KESTREL_API bool KESTREL_CALL PREFIX##_CloseArchive(KESTREL_HANDLE handle) {      \
    return GuardedClose([&] { return kestrel::ns::CloseArchive(handle); });                     \
  }

KESTREL_EXPORT_FAMILY(ARJ, arj)
KESTREL_EXPORT_FAMILY(CABMSCF, cab)
KESTREL_EXPORT_FAMILY(RAR, rar)
KESTREL_EXPORT_FAMILY(TAR, tar)
KESTREL_EXPORT_FAMILY(ZIP, zip)
