// minizip's file functions over our one open of the archive: minizip reads
// through ZipArchiveFile's window instead of opening the file itself.
#pragma once

#include <minizip/ioapi.h>

#include "zip/zip_archive_file.h"

namespace kestrel::zip {

// Functions for unzOpen2_64 that read file, whatever file name minizip
// passes them. file must outlive minizip's reader.
zlib_filefunc64_def MinizipFunctionsOver(ZipArchiveFile& file);

}  // namespace kestrel::zip
