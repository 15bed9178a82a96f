// The object behind an ARJ archive handle, and the exception the adapter
// carries its codes in.
#pragma once

#include <cstdint>
#include <optional>

#include "api/handle_tag.h"
#include "arj/arj_engine_state.h"
#include "arj/arj_format.h"

namespace kestrel::arj {

struct ArjHandle : TaggedHandle<Family::kArj> {
  // The host's buffer, held by reference: a volume step writes the next
  // volume's name into it (same length).
  char* archivePath = nullptr;
  const char* tempDir = nullptr;  // the host's string, held by reference
  uint32_t sizeLimit = 0;
  platform::FileHandle archive;  // the open archive or volume; none after a volume failed to open
  // Set once an entry spanning volumes was extracted: from then on every
  // get call reports the end.
  bool stopped = false;
  // The walk found no further header: a local header read ran into the end
  // of the archive file, or no header that checks out follows a damaged
  // one. That call failed; the ones after it report the end, so that a
  // damaged archive cannot keep a host that walks to the end calling.
  bool exhausted = false;
  uint8_t headerBuffer[ARJ_HEADER_MAX] = {};
  char commentBuffer[kCommentCapacity] = {};
  char targetName[kPathCapacity] = {};
  char continuedName[kPathCapacity] = {};
  std::optional<platform::TimeZone> timeZone;
};

// What an adapter step raises. The steps hand it back as their result
// rather than unwinding: a damaged archive can fail every call, and an
// unwind costs far more than the call's work. Code 0 means none was raised.
struct ArjException {
  int32_t reserved = 0;  // always 0
  int32_t code = 0;      // an ARJ_ERR_* or ARJ_STATUS_* value
  explicit operator bool() const { return code != 0; }
};

// The result code the host sees for an exception's code.
int MapArjCode(int code);

}  // namespace kestrel::arj
