// The object behind a TAR archive handle.
#pragma once

#include <cstdint>

#include "api/handle_tag.h"
#include "tar/archive_reader.h"

namespace kestrel::tar {

class CTarHandle : public TaggedHandle<Family::kTar>, public CArchiveReader {
 public:
  CTarHandle(const char* archive_path, const char* temp_dir, uint32_t size_limit)
      : CArchiveReader(size_limit), archivePath(archive_path), tempDir(temp_dir), sizeLimit(size_limit) {}

  const char* archivePath;  // the host's strings, held by reference
  const char* tempDir;
  uint32_t sizeLimit;
};

// The result code the host sees for a CTar32Exception code.
int MapTarError(int32_t code);

}  // namespace kestrel::tar
