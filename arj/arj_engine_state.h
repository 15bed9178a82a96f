// The ARJ engine's one process-wide work record. Every ARJ step reads and
// writes it; the adapter points it at the buffers of the handle it works on
// before each operation, which is why one ARJ handle is worked at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "arj/arj_bit_reader.h"
#include "arj/arj_format.h"
#include "platform/file_stream.h"
#include "platform/time_zone.h"

namespace kestrel::arj {

// The fields of the header read last.
struct ArjHeader {
  uint16_t basicHeaderSize = 0;
  int64_t headerPos = 0;  // file offset of the identifier
  uint8_t firstHeaderSize = 0;
  uint8_t archiverVersion = 0;
  uint8_t minVersion = 0;
  uint8_t hostOs = 0;
  uint8_t flags = 0;
  uint8_t method = 0;
  uint8_t fileType = 0;
  uint8_t garbleModifier = 0;
  uint32_t timestamp = 0;  // DOS form, whatever the host stored
  uint32_t compressedSize = 0;
  uint32_t originalSize = 0;
  uint32_t fileCrc = 0;
  uint16_t entryNamePos = 0;
  uint16_t fileMode = 0;
  uint8_t cryptVersion = 0;
  uint8_t chapter = 0;
  uint32_t resumeOffset = 0;
  uint32_t accessTime = 0;    // DOS form; read, not used
  uint32_t creationTime = 0;  // DOS form; read, not used
  bool garbled = false;
  bool split = false;      // continues in the next volume (local headers)
  bool continued = false;  // continues an entry of an earlier volume
  bool endOfArchive = false;  // the read met the end-of-archive marker
};

// The handle's fixed buffers the engine works in.
struct ArjHandleBuffers {
  uint8_t* headerBuffer = nullptr;  // ARJ_HEADER_MAX bytes
  char* commentBuffer = nullptr;    // kCommentCapacity bytes
  char* targetName = nullptr;       // kPathCapacity bytes
  char* continuedName = nullptr;    // kPathCapacity bytes
  // The zone UNIX times are converted in: read at the handle's first one,
  // then kept, since each reading examines the zone file.
  std::optional<platform::TimeZone>* timeZone = nullptr;
};

struct ArjEngineState {
  ArjHandleBuffers buffers;
  ArjHeader header;
  char entryName[kEntryNameCapacity] = {};
  bool ansiNames = false;
  std::FILE* archive = nullptr;  // owned by the handle
  uint32_t compressedLeft = 0;
  platform::FileHandle output;
  platform::FileHandle keptOutput;  // a split entry's file between its volumes
  char keptName[kEntryNameCapacity] = {};  // that entry's name, which every continuation repeats
  uint32_t crc = 0;
  BitReader bitReader;
  std::unique_ptr<uint8_t[]> method4Window;  // with its room; made by the first method-4 entry, then kept
  int callError = 0;
  // Bytes of extended-header content of the last ordinary entry. The content
  // itself has no use here; only whether some is held changes how a
  // continuation's extended headers are read.
  uint64_t keptExtendedBytes = 0;
};

ArjEngineState& Engine();

}  // namespace kestrel::arj
