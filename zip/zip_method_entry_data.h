// Entries packed by the methods minizip does not decode: bzip2, LZMA, zstd
// and xz. Their packed bytes are read by our own reader from the local
// header on, bounded by the recorded compressed size, and decoded by the
// shared decoders; as with minizip, nothing past the recorded uncompressed
// size comes out and the CRC-32 is checked when all of it did.
#pragma once

#include <minizip/unzip.h>

#include <memory>

#include "zip/zip64_central_record.h"
#include "zip/zip_archive_file.h"
#include "zip/zip_entry_data.h"

namespace kestrel::zip {

// True for a method that OpenMethodEntryData decodes.
bool IsSharedDecoderMethod(unsigned long method);

// Checks the local header at place's offset and positions data on the
// entry's packed bytes, with a decoder for info's method. Returns
// ZIP_STATUS_OK, ZIP_STATUS_IO_ERROR when the header cannot be read,
// ZIP_STATUS_BAD_ZIP when it is not this entry's, or ZIP_STATUS_NO_MEMORY
// when the decoder cannot be set up.
int OpenMethodEntryData(ZipArchiveFile& file, const ZipEntryPlace& place, const unz_file_info64& info,
                        std::unique_ptr<EntryData>* data);

}  // namespace kestrel::zip
