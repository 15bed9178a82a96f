/*
 * Reads one ARJ header from the archive stream into the engine state. ReadArjHeader takes the
 * steps in order: the identifier and size, the basic header checked against its CRC, the fixed
 * fields, the name and comment strings, and the chain of extended headers. The byte readers record
 * kMsgCantRead on a short read and go on with 0xFF bytes, so failures are recorded in callError
 * rather than thrown. Times from Unix hosts are turned into DOS form with a time zone that the
 * handle caches on first need. keptExtendedBytes carries over between a split entry's headers.
 */
#include "arj/arj_header.h"

#include <cstring>

#include "arj/arj_crc.h"
#include "arj/arj_engine_state.h"
#include "arj/arj_errors.h"
#include "arj/arj_format.h"
#include "platform/file_stream.h"
#include "platform/time_zone.h"

namespace kestrel::arj {
namespace {

constexpr uint8_t kFailedReadByte = 0xFF;
constexpr uint8_t kMaxChapter = 250;
constexpr uint8_t kLocalExtraFieldsSize = 46;  // fixed part that holds all local extra fields
constexpr size_t kExtendedChunk = 64;
constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kSecondsPerHour = 3600;
constexpr int kUnixEpochYear = 1970;
constexpr int kDosEpochYear = 1980;
constexpr uint8_t kHighBit = 0x80;

// Offsets in the basic header.
enum : size_t {
  kOffFirstHeaderSize = 0,
  kOffArchiverVersion = 1,
  kOffMinVersion = 2,
  kOffHostOs = 3,
  kOffFlags = 4,
  kOffMethod = 5,
  kOffFileType = 6,
  kOffGarbleModifier = 7,
  kOffTimestamp = 8,
  kOffCompressedSize = 12,
  kOffOriginalSize = 16,
  kOffFileCrc = 20,
  kOffEntryNamePos = 24,
  kOffFileMode = 26,
  kOffCryptVersion = 28,
  kOffChapter = 29,
  kOffResumeOffset = 30,
  kOffAccessTime = 34,
  kOffCreationTime = 38,
};

// A byte of the archive; a failed read raises and gives 0xFF.
uint8_t ReadByte(std::FILE* archive, bool* failed = nullptr) {
  const int c = std::getc(archive);
  if (c != EOF) return static_cast<uint8_t>(c);
  RaiseArjError(kMsgCantRead);
  if (failed != nullptr) *failed = true;
  // A caller that passes no flag learns of the failure only through callError; for example, a
  // failed identifier read gives 0xFFFF, which never equals 0xEA60.
  return kFailedReadByte;
}

uint16_t ReadWord(std::FILE* archive, bool* failed = nullptr) {
  const uint16_t low = ReadByte(archive, failed);
  // The low byte is read in its own statement so the two getc calls happen in file order; inside
  // one expression their order would be unspecified.
  return static_cast<uint16_t>(low | (ReadByte(archive, failed) << 8));
}

uint32_t ReadLong(std::FILE* archive, bool* failed = nullptr) {
  const uint32_t low = ReadWord(archive, failed);
  return low | (static_cast<uint32_t>(ReadWord(archive, failed)) << 16);
}

// Little-endian like the stream readers: for example, bytes 0x60 0xEA give 0xEA60.
uint16_t Word(const uint8_t* buffer, size_t offset) {
  return static_cast<uint16_t>(buffer[offset] | (buffer[offset + 1] << 8));
}

uint32_t Long(const uint8_t* buffer, size_t offset) {
  return Word(buffer, offset) | (static_cast<uint32_t>(Word(buffer, offset + 2)) << 16);
}

platform::TimeZone KeptTimeZone() {
  // With no handle zone to keep, the current zone is read again on every call.
  std::optional<platform::TimeZone>* kept = Engine().buffers.timeZone;
  if (kept == nullptr) return platform::CurrentTimeZone();
  // Read once per handle and then reused, so all Unix times of one handle use the same zone.
  if (!kept->has_value()) *kept = platform::CurrentTimeZone();
  return **kept;
}

// Times in the host's form: a Unix host's are converted with the zone the
// handle keeps (read here at its first Unix time when it has none).
class HostTimes {
 public:
  // Only Unix hosts fetch a zone; for any other host zone_ stays default and Of returns the stored
  // value unchanged.
  explicit HostTimes(uint8_t host) : unix_times_(HasUnixTimes(host)) {
    if (unix_times_) zone_ = KeptTimeZone();
  }
  uint32_t Of(uint32_t stored) const {
    return unix_times_ ? UnixTimeToDos(stored, zone_.seconds_west, zone_.daylight_saving) : stored;
  }

 private:
  bool unix_times_;
  platform::TimeZone zone_;
};

void ClearHighBits(char* text) {
  // Masks each byte to seven bits in place: for example, 0xE9 becomes 0x69.
  for (; *text != '\0'; ++text) *text = static_cast<char>(*text & ~kHighBit);
}

// Copies a string that starts at from and must end inside the basic header;
// returns where the next string starts (size when there is none).
size_t CopyHeaderString(const uint8_t* buffer, size_t from, size_t size, char* out, size_t capacity) {
  size_t end = from;
  while (end < size && buffer[end] != 0) ++end;
  // At most capacity - 1 bytes are kept so the terminator fits; with capacity 512, a 600-byte name
  // keeps 511 characters.
  const size_t length = end - from < capacity - 1 ? end - from : capacity - 1;
  if (length > 0) std::memcpy(out, buffer + from, length);
  out[length] = '\0';
  // A string with no NUL before size reports size, so a following call starting there copies an
  // empty string.
  return end < size ? end + 1 : size;
}

void DecodeFixedFields(ArjHeader& h, const uint8_t* b, bool isMain) {
  h.firstHeaderSize = b[kOffFirstHeaderSize];
  h.archiverVersion = b[kOffArchiverVersion];
  h.minVersion = b[kOffMinVersion];
  h.hostOs = b[kOffHostOs];
  h.flags = b[kOffFlags];
  h.method = b[kOffMethod];
  h.fileType = b[kOffFileType];
  h.garbleModifier = b[kOffGarbleModifier];
  // Built after hostOs is set, because the host decides whether times are converted.
  const HostTimes host_times(h.hostOs);
  h.timestamp = host_times.Of(Long(b, kOffTimestamp));
  h.compressedSize = Long(b, kOffCompressedSize);
  h.originalSize = Long(b, kOffOriginalSize);
  h.fileCrc = Long(b, kOffFileCrc);
  h.entryNamePos = Word(b, kOffEntryNamePos);
  h.fileMode = Word(b, kOffFileMode);
  h.cryptVersion = b[kOffCryptVersion];
  h.chapter = b[kOffChapter];
  // Local-only fields are cleared first, so a main header or a short local one keeps nothing from
  // an earlier header.
  h.resumeOffset = 0;
  h.accessTime = 0;
  h.creationTime = 0;
  h.continued = false;
  if (isMain) return;
  // Only a first header of at least 46 bytes holds all three extra fields. A shorter one still
  // takes a resume offset from offset 30 for a continued entry; bytes the header lacked read as
  // zero.
  if (h.firstHeaderSize >= kLocalExtraFieldsSize) {
    h.resumeOffset = Long(b, kOffResumeOffset);
    h.accessTime = host_times.Of(Long(b, kOffAccessTime));
    h.creationTime = host_times.Of(Long(b, kOffCreationTime));
  } else if (h.flags & ARJ_FLAG_CONTINUED) {
    h.resumeOffset = Long(b, kOffResumeOffset);
  }
  h.continued = (h.flags & ARJ_FLAG_CONTINUED) != 0;
}

void PrepareStrings(ArjEngineState& engine, const uint8_t* buffer, size_t size) {
  ArjHeader& h = engine.header;
  char* name = engine.entryName;
  char* comment = engine.buffers.commentBuffer;
  // The name starts right after the fixed part, at firstHeaderSize, and the comment starts right
  // after the name's terminator.
  const size_t commentStart = CopyHeaderString(buffer, h.firstHeaderSize, size, name, kEntryNameCapacity);
  CopyHeaderString(buffer, commentStart, size, comment, kCommentCapacity);

  const bool native = IsNativeHost(h.hostOs);
  // Text entries from non-native hosts lose their name's high bits; comments from non-native hosts
  // lose theirs below whatever the type.
  if (!native && h.fileType == ARJ_TYPE_TEXT) ClearHighBits(name);
  if (h.flags & ARJ_FLAG_SLASHES) {
    for (char* c = name; *c != '\0'; ++c) {
      if (*c == '/') *c = '\\';
    }
  }
  // For DOS and Windows hosts, the stored name position is replaced by the offset just past the
  // last separator: for example, "dir\sub\a.txt" gives 8.
  if (native) {
    h.entryNamePos = 0;
    for (size_t i = 0; name[i] != '\0'; ++i) {
      if (name[i] == '\\' || name[i] == ':' || name[i] == '/') h.entryNamePos = static_cast<uint16_t>(i + 1);
    }
  }
  if (!native) ClearHighBits(comment);
}

// Reads the extended headers up to their terminating size 0. False when the
// archive ends inside them.
bool ReadExtendedHeaders(ArjEngineState& engine, std::FILE* archive) {
  const bool continuation = (engine.header.flags & ARJ_FLAG_CONTINUED) != 0;
  for (;;) {
    bool failed = false;
    const uint16_t size = ReadWord(archive, &failed);
    if (failed) return false;
    if (size == 0) return true;
    // Each extended header has its own CRC, started fresh here, and it covers the type byte too.
    ResetCrc();
    uint8_t chunk[kExtendedChunk];
    if (std::fread(chunk, 1, 1, archive) != 1) {
      RaiseArjError(kMsgCantRead);
      return false;
    }
    CrcBytes(chunk, 1);
    // With the type byte already read, the skip covers size - 1 remaining bytes plus the 4-byte
    // check value, size + 3 in all.
    if (continuation && engine.keptExtendedBytes == 0) {
      // The rest of the data and the check value, unchecked.
      platform::SeekFile(archive, int64_t{size} + 3, SEEK_CUR);
      continue;
    }
    // A size of 1 holds the type byte alone; it has no flag byte or content.
    for (size_t left = size - 1u; left > 0;) {
      const size_t take = left < kExtendedChunk ? left : kExtendedChunk;
      if (std::fread(chunk, 1, take, archive) != take) {
        RaiseArjError(kMsgCantRead);
        return false;
      }
      CrcBytes(chunk, take);
      left -= take;
    }
    if (size >= 2) engine.keptExtendedBytes += size - 2u;  // behind the type and flag bytes
    const uint32_t check = ReadLong(archive, &failed);
    if (failed) return false;
    // A mismatch is recorded, but reading goes on with the next extended header.
    if (check != CrcCheckValue()) RaiseArjError(kMsgBadHeader);
  }
}

}  // namespace

// Subtracts the zone offset and adds an hour for daylight saving, then counts off whole years from
// 1970 and then months of the year found.
uint32_t UnixTimeToDos(uint32_t unixTime, long secondsWest, bool hasDaylightSaving) {
  uint32_t s = unixTime - static_cast<uint32_t>(secondsWest);
  if (hasDaylightSaving) s += kSecondsPerHour;
  uint32_t days = s / kSecondsPerDay;
  int year = kUnixEpochYear;
  auto leap = [](int y) { return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0); };
  for (;;) {
    const uint32_t length = leap(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  const uint32_t monthDays[] = {31, leap(year) ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint32_t month = 0;
  while (month < 11 && days >= monthDays[month]) days -= monthDays[month++];
  const uint32_t inDay = s % kSecondsPerDay;
  const uint32_t hour = inDay / kSecondsPerHour;
  const uint32_t minute = inDay / 60 % 60;
  // Using s directly is the same as inDay % 60, since a day is a whole number of minutes.
  const uint32_t second = s % 60;
  // DOS packing puts year - 1980 in bits 25 to 31, month 1 to 12 in bits 21 to 24, day in 16 to
  // 20, hour in 11 to 15, minute in 5 to 10, and halved seconds in 0 to 4. For example, 86400 with
  // zone 0 and no daylight saving gives 2 January 1970, 00:00:00.
  return (static_cast<uint32_t>(year - kDosEpochYear) << 25) + ((month + 1) << 21) + ((days + 1) << 16) +
         (hour << 11) + (minute << 5) + second / 2;
}

bool ReadArjHeader(bool isMain, std::FILE* archive) {
  ArjEngineState& engine = Engine();
  ArjHeader& h = engine.header;
  // Taken before any read, so it is the offset of the identifier; the later test against 0 relies
  // on this to recognize a header at the start of the file.
  h.headerPos = platform::TellFile(archive);
  h.endOfArchive = false;
  if (ReadWord(archive) != ARJ_HEADER_ID) {
    RaiseArjError(isMain ? kMsgNotArj : kMsgBadHeader);
    return false;
  }
  const uint16_t size = ReadWord(archive);
  if (size == 0) {
    h.endOfArchive = true;
    return false;
  }
  if (size > ARJ_HEADER_MAX) {
    RaiseArjError(kMsgBadHeader);
    return false;
  }
  uint8_t* buffer = engine.buffers.headerBuffer;
  ResetCrc();
  // After a short read, got is below size; the CRC covers only the bytes that arrived.
  const size_t got = std::fread(buffer, 1, size, archive);
  CrcBytes(buffer, got);
  // Whatever the header did not supply reads as zeros.
  std::memset(buffer + got, 0, ARJ_HEADER_MAX - got);
  // A failed read of the check value raises kMsgCantRead before this mismatch, and callError keeps
  // that first code.
  if (ReadLong(archive) != CrcCheckValue()) {
    RaiseArjError(kMsgHeaderCrc);
    return false;
  }
  h.basicHeaderSize = size;
  DecodeFixedFields(h, buffer, isMain);
  // Sizes of 2^31 or more are recorded as a bad header, but the header is still decoded.
  if (static_cast<int32_t>(h.originalSize) < 0 || static_cast<int32_t>(h.compressedSize) < 0) {
    RaiseArjError(kMsgBadHeader);
  }
  h.garbled = (h.flags & ARJ_FLAG_GARBLED) != 0;
  PrepareStrings(engine, buffer, size);
  if (isMain) {
    engine.ansiNames = (h.flags & ARJ_FLAG_ANSI) != 0;
    // A chapter above 250 is recorded, yet the header is still read to the end.
    if (h.chapter > kMaxChapter) RaiseArjError(kMsgChapterLimit);
  } else {
    h.split = (h.flags & ARJ_FLAG_SPLIT) != 0;
    // The decoders and SkipEntryData count down from this value.
    engine.compressedLeft = h.compressedSize;
  }
  if ((h.flags & ARJ_FLAG_CONTINUED) == 0 && h.headerPos != 0) engine.keptExtendedBytes = 0;
  // The result is that of the extended headers alone, so an error raised above still ends in true
  // when they read fully.
  return ReadExtendedHeaders(engine, archive);
}

}  // namespace kestrel::arj
