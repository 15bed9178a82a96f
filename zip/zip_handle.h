// The object behind a ZIP archive handle.
#pragma once

#include <minizip/unzip.h>

#include <cstdint>
#include <memory>

#include "api/handle_tag.h"
#include "zip/zip_archive_file.h"
#include "zip/zip_entry_copy.h"
#include "zip/zip_raw_entry_data.h"

namespace kestrel::zip {

struct ZipHandle : TaggedHandle<Family::kZip> {
  unzFile reader = nullptr;       // owns the archive file
  uint64_t entry_count = 0;       // from the end-of-central-directory record
  const char* temp_dir = nullptr; // the host's string, held by reference
  // The reader stands on an entry no get call has offered yet, so the next
  // get call takes it instead of advancing.
  bool entry_pending = false;
  uint32_t size_limit = 0;
  // The reader has not moved since the open or the last rewind.
  bool at_first_entry = false;
  int status = 0;
  CopyBuffer copy_buffer;  // sized at the extractions
  InflaterSlot inflater;   // made at the first deflated entry
  // The current central record's extra field; made at the first entry.
  std::unique_ptr<uint8_t[]> extra;
  // The archive, opened once: minizip reads it through functions, and our
  // own reader for the entries minizip cannot place.
  ZipArchiveFile archive_file;
  zlib_filefunc64_def file_functions{};
};

// Status of the most recent unzClose, by a close or by a failed open.
int LastCloseStatus();

}  // namespace kestrel::zip
