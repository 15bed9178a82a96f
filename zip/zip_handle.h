// The object behind a ZIP archive handle.
#pragma once

#include <minizip/unzip.h>

#include <cstdint>
#include <vector>

#include "api/handle_tag.h"
#include "zip/zip_archive_file.h"
#include "zip/zip_entry_copy.h"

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
  CopyBuffer copy_buffer;  // sized at the first extraction
  std::vector<uint8_t> extra;  // the current central record's extra field
  // The same archive, opened at the open beside minizip's reader, for our
  // own reading of the entries minizip cannot place.
  ZipArchiveFile archive_file;
};

// Status of the most recent unzClose, by a close or by a failed open.
int LastCloseStatus();

}  // namespace kestrel::zip
