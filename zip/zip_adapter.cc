// The ZIP family over minizip's unzip interface: directories are skipped,
// encrypted and oversized entries refused before they are opened, and each
// accepted entry is streamed into its temporary file. Deflated entries are
// read raw through minizip and inflated by codec/inflate.h, faster than
// minizip's own inflate; stored ones minizip copies. Entries whose central
// record carries a ZIP64 field are placed and read by our own reader, since
// minizip reads that field on some builds only; so are entries of the
// methods minizip does not decode, which the shared decoders decode.
#include <minizip/unzip.h>

#include <cstring>
#include <memory>
#include <new>

#include "api/family_adapter.h"
#include "api/handle_tag.h"
#include "api/temp_name.h"
#include "api/temp_path.h"
#include "zip/zip64_central_record.h"
#include "zip/zip_entry_copy.h"
#include "zip/zip_entry_name.h"
#include "zip/zip_handle.h"
#include "zip/zip_method_entry_data.h"
#include "zip/zip_minizip_io.h"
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
  if (!zip.extra) {
    zip.extra.reset(new (std::nothrow) uint8_t[kExtraFieldCapacity]);
    if (!zip.extra) return ZIP_STATUS_NO_MEMORY;
  }
  for (;;) {
    if (zip.entry_pending) {
      zip.entry_pending = false;
    } else {
      const int status = unzGoToNextFile(zip.reader);
      if (status != UNZ_OK) return status;
    }
    const int status = unzGetCurrentFileInfo64(zip.reader, info, entry_name, kHostEntryNameCapacity,
                                               zip.extra.get(), kExtraFieldCapacity, nullptr, 0);
    if (status != UNZ_OK) return status;
    entry_name[kHostEntryNameCapacity - 1] = '\0';
    if (!IsDirectoryName(entry_name)) return ZIP_STATUS_OK;
  }
}

// The sizes and local header offset of the current entry, from its central
// record as the archive holds it, ZIP64 field applied.
int PlaceEntry(ZipHandle& zip, const unz_file_info64& info, ZipEntryPlace* place) {
  const int status = zip.archive_file.PrepareOnce();
  if (status != ZIP_STATUS_OK) return status;
  return ReadZip64Place(zip.archive_file, unzGetOffset64(zip.reader), info, zip.extra.get(), place);
}

// Opens the current entry's data with the reader that can read it; place
// holds its sizes and, for a ZIP64 entry, where it lies.
int OpenEntryData(ZipHandle& zip, const unz_file_info64& info, bool zip64, ZipEntryPlace* place,
                  std::unique_ptr<EntryData>* data) {
  if (IsSharedDecoderMethod(info.compression_method)) {
    if (!zip64) {
      const int status = PlaceEntry(zip, info, place);
      if (status != ZIP_STATUS_OK) return status;
    }
    return OpenMethodEntryData(zip.archive_file, *place, info, data);
  }
  // Some minizip builds accept other methods and hand out the packed bytes.
  if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflate) {
    return ZIP_STATUS_BAD_ZIP;
  }
  if (zip64) return OpenRawEntryData(zip.archive_file, *place, info, zip.inflater, data);
  if (info.compression_method == kMethodDeflate) {
    place->compressed_size = info.compressed_size;
    return OpenDeflatedEntryData(zip.reader, *place, info, zip.inflater, data);
  }
  return OpenMinizipEntryData(zip.reader, data);
}

int ExtractNext(ZipHandle& zip, char* entry_name, char* temp_name) {
  zip.at_first_entry = false;
  unz_file_info64 info{};
  int status = FindNextFile(zip, entry_name, &info);
  if (status != ZIP_STATUS_OK) return status;
  ConvertEntryName(info, zip.extra.get(), entry_name, kHostEntryNameCapacity);
  const bool zip64 = HasZip64Field(zip.extra.get(), info.size_file_extra);
  ZipEntryPlace place;
  place.uncompressed_size = info.uncompressed_size;
  if (zip64) {
    status = PlaceEntry(zip, info, &place);
    if (status != ZIP_STATUS_OK) return status;
  }
  // Compared at full width: a ZIP64 size must not slip under the limit.
  if (place.uncompressed_size > zip.size_limit) return ZIP_STATUS_TOO_LARGE;
  if (info.flag & kEncryptedFlag) return ZIP_STATUS_ENCRYPTED;
  if (!zip.copy_buffer.Reserve(place.uncompressed_size)) return ZIP_STATUS_NO_MEMORY;
  std::unique_ptr<EntryData> data;
  status = OpenEntryData(zip, info, zip64, &place, &data);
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
  if (zip->archive_file.Open(archive_path)) {
    zip->file_functions = MinizipFunctionsOver(zip->archive_file);
    zip->reader = unzOpen2_64(archive_path, &zip->file_functions);
  }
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
