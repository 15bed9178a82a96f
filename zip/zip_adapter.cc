// The ZIP family over minizip's unzip interface: directories are skipped,
// encrypted and oversized entries refused before they are opened, and each
// accepted entry is streamed into its temporary file. Entries whose central
// record carries a ZIP64 field are placed and read by our own reader, since
// minizip reads that field on some builds only.
#include <minizip/unzip.h>

#include <cstring>
#include <memory>
#include <new>

#include "api/family_adapter.h"
#include "api/handle_tag.h"
#include "api/temp_name.h"
#include "api/temp_path.h"
#include "platform/codepage.h"
#include "zip/zip64_central_record.h"
#include "zip/zip_entry_copy.h"
#include "zip/zip_file_functions.h"
#include "zip/zip_handle.h"
#include "zip/zip_raw_entry_data.h"
#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

constexpr size_t kPathCapacity = 4096;
constexpr unsigned long kEncryptedFlag = 0x0001;
constexpr unsigned long kMethodStored = 0;
constexpr unsigned long kMethodDeflate = 8;
constexpr size_t kExtraFieldCapacity = 0xFFFF;  // its length is a 16-bit field

int g_last_close_status = 0;

void CloseReader(unzFile reader) { g_last_close_status = unzClose(reader); }

bool IsDirectoryName(const char* name) {
  const size_t length = std::strlen(name);
  return length > 0 && name[length - 1] == '/';
}

// Moves to the next file entry, skipping directories; fills entry_name and
// the handle's copy of the central record's extra field.
int FindNextFile(ZipHandle& zip, char* entry_name, unz_file_info64* info) {
  zip.extra.resize(kExtraFieldCapacity);
  for (;;) {
    if (zip.entry_pending) {
      zip.entry_pending = false;
    } else {
      const int status = unzGoToNextFile(zip.reader);
      if (status != UNZ_OK) return status;
    }
    const int status = unzGetCurrentFileInfo64(zip.reader, info, entry_name, kHostEntryNameCapacity,
                                               zip.extra.data(), kExtraFieldCapacity, nullptr, 0);
    if (status != UNZ_OK) return status;
    entry_name[kHostEntryNameCapacity - 1] = '\0';
    if (!IsDirectoryName(entry_name)) return ZIP_STATUS_OK;
  }
}

// The sizes and local header offset of a current entry with a ZIP64 field,
// from its central record as the archive holds it.
int PlaceZip64Entry(ZipHandle& zip, const unz_file_info64& info, ZipEntryPlace* place) {
  const int status = zip.archive_file.PrepareOnce();
  if (status != ZIP_STATUS_OK) return status;
  return ReadZip64Place(zip.archive_file, unzGetOffset64(zip.reader), info, zip.extra.data(), place);
}

int ExtractNext(ZipHandle& zip, char* entry_name, char* temp_name) {
  zip.at_first_entry = false;
  unz_file_info64 info{};
  int status = FindNextFile(zip, entry_name, &info);
  if (status != ZIP_STATUS_OK) return status;
  platform::OemToCharA(entry_name, entry_name);
  const bool zip64 = HasZip64Field(zip.extra.data(), info.size_file_extra);
  ZipEntryPlace place;
  place.uncompressed_size = info.uncompressed_size;
  if (zip64) {
    status = PlaceZip64Entry(zip, info, &place);
    if (status != ZIP_STATUS_OK) return status;
  }
  // Compared at full width: a ZIP64 size must not slip under the limit.
  if (place.uncompressed_size > zip.size_limit) return ZIP_STATUS_TOO_LARGE;
  if (info.flag & kEncryptedFlag) return ZIP_STATUS_ENCRYPTED;
  // Some minizip builds accept other methods and hand out the packed bytes.
  if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflate) {
    return ZIP_STATUS_BAD_ZIP;
  }
  zip.copy_buffer.resize(kCopyBufferSize);
  std::unique_ptr<EntryData> data;
  status = zip64 ? OpenRawEntryData(zip.archive_file, place, info, &data) : OpenMinizipEntryData(zip.reader, &data);
  if (status != ZIP_STATUS_OK) return status;

  const char* name = NextTempName(Family::kZip);
  char path[kPathCapacity];
  if (!JoinTempPath(zip.temp_dir, name, path, sizeof path)) {
    data->Close();
    return ZIP_STATUS_INTERNAL;
  }
  CopyTruncated(temp_name, kHostTempNameCapacity, name);
  return WriteEntry(*data, path, place.uncompressed_size, zip.copy_buffer);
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
  std::unique_ptr<ZipHandle> zip(new (std::nothrow) ZipHandle);
  if (!zip) return nullptr;
  zip->size_limit = size_limit;
  zip->temp_dir = temp_dir;
  zlib_filefunc64_def file_functions;
  MakeZipFileFunctions(&file_functions);
  zip->reader = unzOpen2_64(archive_path, &file_functions);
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
    return nullptr;
  }
  // Opened now, so that it is the file minizip reads whatever becomes of
  // the path; should it fail, only entries minizip cannot place suffer.
  zip->archive_file.Open(archive_path);
  return HostHandle(zip.release());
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
