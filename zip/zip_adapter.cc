// The ZIP family over minizip's unzip interface: directories are skipped,
// encrypted and oversized entries refused before they are opened, and each
// accepted entry is streamed into its temporary file.
#include <minizip/unzip.h>

#include <cstring>
#include <memory>
#include <new>

#include "api/family_adapter.h"
#include "api/temp_name.h"
#include "api/temp_path.h"
#include "platform/codepage.h"
#include "zip/zip_entry_copy.h"
#include "zip/zip_entry_data.h"
#include "zip/zip_handle.h"
#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

constexpr size_t kPathCapacity = 4096;
constexpr unsigned long kEncryptedFlag = 0x0001;
constexpr unsigned long kMethodStored = 0;
constexpr unsigned long kMethodDeflate = 8;

int g_last_close_status = 0;

void CloseReader(unzFile reader) { g_last_close_status = unzClose(reader); }

bool IsDirectoryName(const char* name) {
  const size_t length = std::strlen(name);
  return length > 0 && name[length - 1] == '/';
}

// Moves to the next file entry, skipping directories; fills entry_name.
int FindNextFile(ZipHandle& zip, char* entry_name, unz_file_info64* info) {
  for (;;) {
    if (zip.entry_pending) {
      zip.entry_pending = false;
    } else {
      const int status = unzGoToNextFile(zip.reader);
      if (status != UNZ_OK) return status;
    }
    const int status = unzGetCurrentFileInfo64(zip.reader, info, entry_name, kHostEntryNameCapacity,
                                               nullptr, 0, nullptr, 0);
    if (status != UNZ_OK) return status;
    entry_name[kHostEntryNameCapacity - 1] = '\0';
    if (!IsDirectoryName(entry_name)) return ZIP_STATUS_OK;
  }
}

int ExtractNext(ZipHandle& zip, char* entry_name, char* temp_name) {
  zip.at_first_entry = false;
  unz_file_info64 info{};
  int status = FindNextFile(zip, entry_name, &info);
  if (status != ZIP_STATUS_OK) return status;
  platform::OemToCharA(entry_name, entry_name);
  // Compared at full width: a ZIP64 size must not slip under the limit.
  if (info.uncompressed_size > zip.size_limit) return ZIP_STATUS_TOO_LARGE;
  if (info.flag & kEncryptedFlag) return ZIP_STATUS_ENCRYPTED;
  // Some minizip builds accept other methods and hand out the packed bytes.
  if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflate) {
    return ZIP_STATUS_BAD_ZIP;
  }
  zip.copy_buffer.resize(kCopyBufferSize);
  std::unique_ptr<EntryData> data;
  status = OpenMinizipEntryData(zip.reader, &data);
  if (status != ZIP_STATUS_OK) return status;

  const char* name = NextTempName(Family::kZip);
  char path[kPathCapacity];
  if (!JoinTempPath(zip.temp_dir, name, path, sizeof path)) {
    data->Close();
    return ZIP_STATUS_INTERNAL;
  }
  CopyTruncated(temp_name, kHostTempNameCapacity, name);
  return WriteEntry(*data, path, info.uncompressed_size, zip.copy_buffer);
}

int Rewind(ZipHandle& zip) {
  if (zip.at_first_entry) return ZIP_STATUS_OK;
  zip.entry_pending = true;
  zip.at_first_entry = true;
  return unzGoToFirstFile(zip.reader);
}

}  // namespace

int LastCloseStatus() { return g_last_close_status; }

void* OpenArchive(const char* archive_path, const char* temp_dir, unsigned size_limit) {
  auto* zip = new (std::nothrow) ZipHandle;
  if (zip == nullptr) return nullptr;
  zip->size_limit = size_limit;
  zip->temp_dir = temp_dir;
  zip->reader = unzOpen64(archive_path);
  int status = ZIP_STATUS_NOT_A_ZIP;
  if (zip->reader != nullptr) {
    zip->entry_pending = true;
    zip->at_first_entry = true;
    unz_global_info64 global{};
    status = unzGetGlobalInfo64(zip->reader, &global);
    zip->entry_count = global.number_entry;
    if (status == UNZ_OK && zip->entry_count == 0) status = ZIP_STATUS_END_OF_LIST;
  }
  if (status != ZIP_STATUS_OK) {
    CloseReader(zip->reader);
    delete zip;
    return nullptr;
  }
  return zip;
}

int GetFirstFile(void* handle, char* entry_name, char* temp_name) {
  ZipHandle& zip = *static_cast<ZipHandle*>(handle);
  zip.status = Rewind(zip);
  if (zip.status == ZIP_STATUS_OK) zip.status = ExtractNext(zip, entry_name, temp_name);
  return MapZipStatus(zip.status);
}

int GetNextFile(void* handle, char* entry_name, char* temp_name) {
  ZipHandle& zip = *static_cast<ZipHandle*>(handle);
  zip.status = ExtractNext(zip, entry_name, temp_name);
  return MapZipStatus(zip.status);
}

bool CloseArchive(void* handle) {
  auto* zip = static_cast<ZipHandle*>(handle);
  if (zip != nullptr) {
    CloseReader(zip->reader);
    delete zip;
  }
  return g_last_close_status == UNZ_OK;
}

}  // namespace kestrel::zip
