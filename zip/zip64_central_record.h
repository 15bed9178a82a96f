// The sizes and the local header's offset of an entry whose central record
// carries a ZIP64 extended-information field. minizip applies that field
// on some builds and not on others (whether it does depends on the width of
// unsigned long), so they are taken from the record itself, the same on
// every build: each 32-bit value that holds the marker 0xFFFFFFFF is
// replaced by the next 8 bytes of the field, in the order uncompressed
// size, compressed size, local header offset.
#pragma once

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>

#include "zip/zip_archive_file.h"

namespace kestrel::zip {

struct ZipEntryPlace {
  uint64_t uncompressed_size = 0;
  uint64_t compressed_size = 0;
  uint64_t local_header_offset = 0;  // a recorded offset
};

// True when an extra field block holds a ZIP64 field.
bool HasZip64Field(const uint8_t* extra, size_t size);

// The record's 32-bit values with the ZIP64 field applied. False when a
// value holds the marker and the field lacks its replacement.
bool ApplyZip64Field(uint32_t uncompressed_size, uint32_t compressed_size, uint32_t local_header_offset,
                     const uint8_t* extra, size_t size, ZipEntryPlace* place);

// Reads the central record at record_offset (the recorded offset minizip
// stands on, as unzGetOffset64 gives it) and places its entry; a record
// without a ZIP64 field is placed by its 32-bit values. info and
// extra (size_file_extra bytes) are what minizip reported of the record;
// the record read must be the same one. Returns ZIP_STATUS_OK,
// ZIP_STATUS_IO_ERROR when it cannot be read, or ZIP_STATUS_BAD_ZIP when it
// is another record or its ZIP64 field is short.
int ReadZip64Place(ZipArchiveFile& file, uint64_t record_offset, const unz_file_info64& info, const uint8_t* extra,
                   ZipEntryPlace* place);

}  // namespace kestrel::zip
