#include "platform/file_time.h"

#include <windows.h>

#include "platform/dos_date_time.h"

namespace kestrel::platform {
namespace {

// Closes a handle from CreateFileA when it goes out of scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

// The local DOS time becomes a file time through the system's conversion,
// which applies the zone's offset in force now (daylight saving included),
// not the one in force on that date.
bool SetLastWriteTimeFromDos(const char* path, uint32_t dosDateTime) {
  DosDateTime parts;
  if (!UnpackDosDateTime(dosDateTime, &parts)) return false;
  FILETIME local;
  FILETIME universal;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFF),
                             &local) ||
      !LocalFileTimeToFileTime(&local, &universal)) {
    return false;
  }
  ScopedHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return false;
  FILETIME creation;
  FILETIME access;
  FILETIME write;
  if (!GetFileTime(file.get(), &creation, &access, &write)) return false;
  return SetFileTime(file.get(), &creation, &access, &universal) != 0;
}

}  // namespace kestrel::platform
