// The twenty exported functions. Each forwards to its family's adapter inside
// a last guard: opens return null, get calls RESULT_FAILURE and closes false
// for anything the adapter let through. A handle that is not the family's
// own (null, or another family's) is answered as a null handle is: get calls
// return RESULT_FAILURE and the close is the family's close of a null handle.
#include "api/family_adapter.h"
#include "api/handle_tag.h"
#include "include/kestrel.h"

namespace {

using kestrel::Family;

template <typename Call>
void* GuardedOpen(Call call) noexcept {
  try {
    return call();
  } catch (...) {
    return nullptr;
  }
}

template <typename Call>
int GuardedGet(void* handle, Family family, Call call) noexcept {
  if (!kestrel::IsHandleOf(handle, family)) return RESULT_FAILURE;
  try {
    return call();
  } catch (...) {
    return RESULT_FAILURE;
  }
}

template <typename Close>
bool GuardedClose(void* handle, Family family, Close close) noexcept {
  try {
    return close(kestrel::IsHandleOf(handle, family) ? handle : nullptr);
  } catch (...) {
    return false;
  }
}

}  // namespace

#define KESTREL_EXPORT_FAMILY(PREFIX, ns, family)                                                 \
  extern "C" KESTREL_API KESTREL_HANDLE KESTREL_CALL PREFIX##_OpenArchive(                       \
      const char* archive_path, const char* temp_dir, unsigned size_limit) {                     \
    if (archive_path == nullptr || temp_dir == nullptr) return nullptr;                          \
    return GuardedOpen([&] { return kestrel::ns::OpenArchive(archive_path, temp_dir, size_limit); }); \
  }                                                                                              \
  extern "C" KESTREL_API int KESTREL_CALL PREFIX##_GetFirstFile(KESTREL_HANDLE handle,          \
                                                                char* entry_name,                \
                                                                char* temp_name) {               \
    return GuardedGet(handle, family,                                                            \
                      [&] { return kestrel::ns::GetFirstFile(handle, entry_name, temp_name); }); \
  }                                                                                              \
  extern "C" KESTREL_API int KESTREL_CALL PREFIX##_GetNextFile(KESTREL_HANDLE handle,           \
                                                               char* entry_name,                 \
                                                               char* temp_name) {                \
    return GuardedGet(handle, family,                                                            \
                      [&] { return kestrel::ns::GetNextFile(handle, entry_name, temp_name); });  \
  }                                                                                              \
  extern "C" KESTREL_API bool KESTREL_CALL PREFIX##_CloseArchive(KESTREL_HANDLE handle) {       \
    return GuardedClose(handle, family, [](void* own) { return kestrel::ns::CloseArchive(own); }); \
  }

KESTREL_EXPORT_FAMILY(ARJ, arj, Family::kArj)
KESTREL_EXPORT_FAMILY(CABMSCF, cab, Family::kCabmscf)
KESTREL_EXPORT_FAMILY(RAR, rar, Family::kRar)
KESTREL_EXPORT_FAMILY(TAR, tar, Family::kTar)
KESTREL_EXPORT_FAMILY(ZIP, zip, Family::kZip)
