#include "arj/arj_extract.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "api/temp_path.h"
#include "arj/arj_crc.h"
#include "arj/arj_engine_state.h"
#include "arj/arj_errors.h"
#include "arj/arj_format.h"
#include "arj/arj_method1to3.h"
#include "arj/arj_method4.h"
#include "platform/create_new_file.h"
#include "platform/dos_attributes.h"
#include "platform/exclusive_open.h"
#include "platform/file_stream.h"
#include "platform/file_time.h"

namespace kestrel::arj {
namespace {

constexpr uint8_t kMaxMinVersion = 11;
constexpr uint8_t kFirstArchiverVersion = 1;  // wrote no method 4
constexpr uint8_t kMethodFailsAtOnceLow = 8;
constexpr uint8_t kMethodFailsAtOnceHigh = 9;
constexpr uint8_t kFirstUnknownMethod = 5;
constexpr uint8_t kLastRefusedMethod = 7;
constexpr size_t kSkipReadLimit = 4096;
constexpr size_t kStoredBufferSize = 27648;
constexpr size_t kStoredBufferStep = 512;
constexpr unsigned kKeptDosAttributes = 0x27;  // read-only, hidden, system, archive

struct EngineSink final : OutputSink {
  void Write(const uint8_t* bytes, size_t count) override { WriteOutput(bytes, count); }
};

bool IsWrittenType(uint8_t fileType) { return fileType == ARJ_TYPE_BINARY || fileType == ARJ_TYPE_TEXT; }

// Opens the output of a first (or only) part. False when the entry is
// passed over instead.
bool OpenNewOutput(ArjEngineState& engine, const char* path) {
  const ArjHeader& h = engine.header;
  // A split entry whose continuation never came is given up.
  engine.keptOutput.reset();
  engine.buffers.continuedName[0] = '\0';
  if (IsWrittenType(h.fileType)) {
    // The temporary directory may be shared: a name someone else holds (a
    // file, a directory, a link) is never written through or replaced.
    std::FILE* file = platform::CreateNewFile(path);
    if (file == nullptr) return false;
    // Output comes in long runs (a decoder's whole room, a stored copy's
    // buffer): each goes out in one write, not cut at a small stream buffer.
    std::setvbuf(file, nullptr, _IONBF, 0);
    engine.output.reset(file);
    // A part that resumes at an offset starts behind that many zero bytes.
    if (h.resumeOffset != 0) {
      platform::SeekFile(file, int64_t{h.resumeOffset} - 1, SEEK_SET);
      std::fputc(0, file);
    }
  }
  CopyTruncated(engine.buffers.targetName, kPathCapacity, path);
  return true;
}

void TakeKeptOutput(ArjEngineState& engine) {
  CopyTruncated(engine.buffers.targetName, kPathCapacity, engine.buffers.continuedName);
  engine.output = std::move(engine.keptOutput);
  engine.buffers.continuedName[0] = '\0';
}

// Runs the entry's decoder from the archive's position. False when a work
// buffer cannot be had.
bool Decode(ArjEngineState& engine) {
  const ArjHeader& h = engine.header;
  if (h.method == ARJ_METHOD_STORED) return CopyStored();
  if (h.method > ARJ_METHOD_FIXED_CODES) return true;  // decodes nothing

  uint8_t* window4 = nullptr;
  if (h.method == ARJ_METHOD_FIXED_CODES) {
    if (!engine.method4Window) engine.method4Window.reset(new (std::nothrow) uint8_t[kMethod4BufferSize]());
    if (!engine.method4Window) {
      RaiseArjError(kMsgOutOfNearMemory);
      return false;
    }
    window4 = engine.method4Window.get();
  }
  const int64_t dataStart = platform::TellFile(engine.archive);
  BitReader& reader = engine.bitReader;
  reader.Start(engine.archive, engine.compressedLeft);
  EngineSink sink;
  const DecodeResult result = window4 != nullptr ? DecodeMethod4(reader, h.originalSize, window4, sink)
                                                 : DecodeMethod1to3(reader, h.originalSize, sink);
  // The reader reads ahead; the archive goes back to what the format's
  // reader would have taken. Mostly that is where it stands, and a seek
  // there would still cost a system call; at the file's end the seek is
  // made all the same, for it clears the end-of-file mark.
  const uint32_t taken = reader.BytesTaken();
  engine.compressedLeft -= taken;
  const int64_t resume = dataStart + taken;
  if (std::feof(engine.archive) || platform::TellFile(engine.archive) != resume) {
    platform::SeekFile(engine.archive, resume, SEEK_SET);
  }
  if (result == DecodeResult::kNoMemory) {
    RaiseArjError(kMsgOutOfMemory);
    return false;
  }
  return true;
}

void StampFinishedFile(ArjEngineState& engine) {
  const ArjHeader& h = engine.header;
  if (engine.output) {
    if (!platform::CloseFile(engine.output.release())) RaiseArjError(kMsgDiskFull);
  }
  const char* target = engine.buffers.targetName;
  platform::SetLastWriteTimeFromDos(target, h.timestamp);
  // After the time: a read-only file could not have its time set.
  if (IsNativeHost(h.hostOs)) platform::ApplyDosAttributes(target, h.fileMode & kKeptDosAttributes);
}

bool CheckData(ArjEngineState& engine) {
  const bool passed = CrcCheckValue() == engine.header.fileCrc && engine.compressedLeft == 0;
  char* target = engine.buffers.targetName;
  if (!passed) {
    RaiseArjError(kMsgCrcError);
    CloseEngineOutputs();
    engine.buffers.continuedName[0] = '\0';
    if (target[0] != '\0' && platform::CanOpenExclusively(target)) platform::RemoveFile(target);
  }
  target[0] = '\0';
  return passed;
}

}  // namespace

void CloseEngineOutputs() {
  ArjEngineState& engine = Engine();
  engine.output.reset();
  engine.keptOutput.reset();
}

bool ContinuesSplitEntry() {
  const ArjEngineState& engine = Engine();
  const ArjHeader& h = engine.header;
  if (!engine.keptOutput || !h.continued || h.fileType != ARJ_TYPE_BINARY) return false;
  if (std::strcmp(engine.entryName, engine.keptName) != 0) return false;
  const int64_t written = platform::TellFile(engine.keptOutput.get());
  return written >= 0 && static_cast<uint64_t>(written) == h.resumeOffset;
}

bool CheckEntry() {
  const ArjHeader& h = Engine().header;
  if (h.minVersion > kMaxMinVersion) return false;
  if (h.garbled) return false;
  if (h.method >= kFirstUnknownMethod && h.method <= kLastRefusedMethod) return false;
  if (h.method == ARJ_METHOD_FIXED_CODES && h.archiverVersion == kFirstArchiverVersion) return false;
  return h.fileType <= ARJ_TYPE_LAST_VALID;
}

void SkipEntryData() {
  ArjEngineState& engine = Engine();
  const uint32_t left = engine.compressedLeft;
  if (left == 0) return;
  if (left <= kSkipReadLimit) {
    uint8_t scratch[kSkipReadLimit];
    (void)std::fread(scratch, 1, left, engine.archive);
    return;
  }
  platform::SeekFile(engine.archive, left, SEEK_CUR);
}

// Text entries are written as they are stored, like binary ones: the bytes
// the data check covers are the bytes the host scans.
void WriteOutput(const uint8_t* bytes, size_t count) {
  ArjEngineState& engine = Engine();
  CrcBytes(bytes, count);
  std::FILE* out = engine.output.get();
  if (out == nullptr || count == 0) return;
  if (std::fwrite(bytes, 1, count, out) != count) RaiseArjError(kMsgDiskFull);
}

bool CopyStored() {
  ArjEngineState& engine = Engine();
  size_t capacity = kStoredBufferSize;
  std::unique_ptr<uint8_t[]> buffer;
  while (!buffer && capacity >= kStoredBufferStep) {
    buffer.reset(new (std::nothrow) uint8_t[capacity]());
    if (!buffer) capacity -= kStoredBufferStep;
  }
  if (!buffer) {
    RaiseArjError(kMsgOutOfMemory);
    return false;
  }
  // A stored copy stops at the original size, the size the limit was
  // checked against; compressed bytes left behind fail the data check.
  const uint32_t originalSize = engine.header.originalSize;
  uint32_t left = engine.compressedLeft < originalSize ? engine.compressedLeft : originalSize;
  // The first run ends on a multiple of the buffer size in the archive.
  const int64_t position = platform::TellFile(engine.archive);
  const uint64_t offset = position < 0 ? 0 : static_cast<uint64_t>(position);
  size_t run = capacity - static_cast<size_t>(offset % capacity);
  while (left > 0) {
    if (run > left) run = left;
    const size_t got = std::fread(buffer.get(), 1, run, engine.archive);
    engine.compressedLeft -= static_cast<uint32_t>(run);
    left -= static_cast<uint32_t>(run);
    WriteOutput(buffer.get(), run);
    if (got < run) {
      // The archive ends inside the data: nothing more can be copied, and
      // a declared size must not turn into output the archive never held.
      RaiseArjError(kMsgCantRead);
      break;
    }
    run = capacity;
  }
  return true;
}

bool ExtractEntry(const char* path) {
  ArjEngineState& engine = Engine();
  const ArjHeader& h = engine.header;
  if (h.fileType == ARJ_TYPE_LABEL) {
    SkipEntryData();
    return false;
  }
  if (h.method == kMethodFailsAtOnceLow || h.method == kMethodFailsAtOnceHigh) return false;
  if (!CheckEntry()) {
    SkipEntryData();
    return false;
  }
  if (h.fileType == ARJ_TYPE_CHAPTER) return true;

  if (h.continued && engine.keptOutput) {
    TakeKeptOutput(engine);
  } else if (!OpenNewOutput(engine, path)) {
    SkipEntryData();
    return false;
  }

  if (IsWrittenType(h.fileType)) {
    ResetCrc();
    if (!Decode(engine)) {
      SkipEntryData();
      engine.buffers.targetName[0] = '\0';
      return false;
    }
    SkipEntryData();
  }

  if (h.split) {
    engine.keptOutput = std::move(engine.output);
    CopyTruncated(engine.keptName, kEntryNameCapacity, engine.entryName);
    CopyTruncated(engine.buffers.continuedName, kPathCapacity, engine.buffers.targetName);
  } else {
    StampFinishedFile(engine);
  }
  return CheckData(engine);
}

}  // namespace kestrel::arj
