// Reading an entry ourselves, from its local header on: for the entries
// minizip cannot place. The compressed bytes come from the archive file,
// bounded by the recorded compressed size, and are decoded by the entry's
// method (stored or deflate); as with minizip, nothing past the recorded
// uncompressed size comes out and the CRC-32 is checked when all of it did.
#pragma once

#include <minizip/unzip.h>

#include <memory>

#include "zip/zip64_central_record.h"
#include "zip/zip_archive_file.h"
#include "zip/zip_entry_data.h"

namespace kestrel::zip {

// Reads the local header at place's offset, checks its signature and
// method against info and seeks to the entry's data, whose recorded offset
// it stores in data_offset: the local header's name and extra field may
// differ in length from the central record's. Returns ZIP_STATUS_OK,
// ZIP_STATUS_IO_ERROR when the header cannot be read, or ZIP_STATUS_BAD_ZIP
// when it is not this entry's.
int FindEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info,
                  uint64_t* data_offset);

// Checks the local header at place's offset (its signature and method) and
// positions data on the entry's compressed bytes. info gives the method and
// CRC-32 from the central record. Returns ZIP_STATUS_OK,
// ZIP_STATUS_IO_ERROR when the header cannot be read, ZIP_STATUS_BAD_ZIP
// when it is not this entry's, or ZIP_STATUS_NO_MEMORY.
int OpenRawEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info,
                     std::unique_ptr<EntryData>* data);

}  // namespace kestrel::zip
