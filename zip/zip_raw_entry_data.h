// Reading an entry's compressed bytes and decoding them ourselves, with
// the inflate of codec/inflate.h: for deflated entries, whose raw bytes
// minizip reads and places, and for the entries minizip cannot place,
// read by our own reader. The compressed bytes are bounded by the recorded
// compressed size and decoded by the entry's method (stored or deflate);
// as with minizip, nothing past the recorded uncompressed size comes out
// and the CRC-32 is checked when all of it did.
#pragma once

#include <minizip/unzip.h>

#include <memory>

#include "codec/inflate.h"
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

// A decoder kept by the archive handle from one deflated entry to the
// next; made at the first.
using InflaterSlot = std::unique_ptr<codec::Inflater>;

// Checks the local header at place's offset (its signature and method) and
// positions data on the entry's compressed bytes, read from file. info
// gives the method and CRC-32 from the central record. Returns
// ZIP_STATUS_OK, ZIP_STATUS_IO_ERROR when the header cannot be read,
// ZIP_STATUS_BAD_ZIP when it is not this entry's, or ZIP_STATUS_NO_MEMORY.
int OpenRawEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info,
                     InflaterSlot& inflater, std::unique_ptr<EntryData>* data);

// Opens minizip's current entry, a deflated one, for its raw bytes, which
// data decodes. Returns minizip's status of the open, or
// ZIP_STATUS_NO_MEMORY.
int OpenDeflatedEntryData(unzFile reader, const ZipEntryPlace& place, const unz_file_info64& info,
                          InflaterSlot& inflater, std::unique_ptr<EntryData>* data);

}  // namespace kestrel::zip
