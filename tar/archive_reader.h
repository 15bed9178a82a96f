// The TAR family's engine: opens an archive of any kind over a packed
// stream and walks it one entry at a time. After NextEntry the stream
// stands at the entry's data, which must be extracted or skipped before
// the next NextEntry.
//
// Hostile archives bound the walk in two ways: after a header fails its
// checks the next NextEntry looks for the next header that passes them
// instead of taking whatever follows for one, and once the stream reports
// an error every NextEntry reports the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tar/cpio_header.h"
#include "tar/entry_status.h"
#include "tar/packed_stream.h"
#include "tar/pax_records.h"

namespace kestrel::tar {

class CEntryDataReader;

constexpr uint32_t kNoSizeLimit = 0xFFFFFFFFu;

// What Extract did with the current entry.
enum class ExtractOutcome {
  kExtracted,
  kFailed,     // not created, not written, or the data ended early or failed
  kOverLimit,  // a lone member outgrew the size limit; its file was removed
};

class CArchiveReader {
 public:
  // size_limit bounds what the reader writes for a lone compressed member
  // (whose size no header states reliably) and the ar long-name table it
  // holds.
  explicit CArchiveReader(uint32_t size_limit = kNoSizeLimit) : size_limit_(size_limit) {}
  ~CArchiveReader() { Close(); }
  CArchiveReader(const CArchiveReader&) = delete;
  CArchiveReader& operator=(const CArchiveReader&) = delete;

  // kind KIND_AUTO detects the container; a plain file that is no archive
  // is refused.
  bool Open(const char* path, const char* mode, int kind);
  bool Close();

  // True with the next entry in out and in current(); false at the end.
  // Throws CTar32Exception (TARERR_HEADER_CHECK, TARERR_HEADER_READ).
  bool NextEntry(CEntryStatus& out);

  // Skips the unread data and padding of the current entry.
  bool SkipCurrent();
  // Copies the current entry's data into a file created new at path; a
  // name already taken is never opened. A failed copy leaves its file; a
  // null path skips the entry and fails.
  ExtractOutcome Extract(const char* path);

  const CEntryStatus& current() const { return current_; }
  int kind() const { return kind_; }
  int entry_count() const { return entry_count_; }

 private:
  friend class CEntryDataReader;

  // Where the walk stands between entries.
  enum class WalkState {
    kAtHeader,      // the next bytes are read as a header
    kAfterDamage,   // a header failed its checks: look for the next good one
    kStreamFailed,  // the stream reported an error: the archive has ended
  };

  // Every read of the archive goes through these two: they serve the bytes
  // read ahead by ScanForHeader first. A stream error ends the walk.
  int ReadStream(void* buffer, int length);
  bool SkipStream(int64_t count);
  // Bytes read to look at that the next reads must deliver again.
  void PushBack(const char* bytes, size_t count);
  // A header that fails its checks: the walk looks for the next one.
  [[noreturn]] void RejectHeader(const char* message, int32_t code);
  // Reads on until size bytes at some offset form a header that accepts
  // passes, copies them into header and keeps what follows them for the
  // next reads. False at the end of the stream.
  bool ScanForHeader(char* header, int size, bool (*accepts)(const char* header));
  // The next cpio or ar header: false at the end of the archive. After a
  // damaged header, the next one that plausible accepts; otherwise the next
  // size bytes, a damaged header unless valid accepts them.
  bool ReadMemberHeader(char* header, int size, bool (*valid)(const char* header),
                        bool (*plausible)(const char* header));

  bool ReadTarEntry(CEntryStatus& entry);
  bool ReadTarHeader(unsigned char* header, bool after_long_name);
  bool FindTarHeader(unsigned char* header);
  // An extended header's records, kept for the entry behind it (or, global,
  // for every later entry); its data stays to be delivered.
  void ReadPaxHeader(const CEntryStatus& header, bool global);
  // What the extended headers say of the entry the header reader has
  // filled; consumes the pending records.
  void ApplyPax(CEntryStatus& entry);
  void ApplyPaxSparse(const PaxSparseValues& sparse, CEntryStatus& entry);
  // The map of a GNU sparse file in the old form: in the header and in the
  // extension headers behind it.
  void ReadOldGnuSparseMap(const unsigned char* header, CEntryStatus& entry);
  // The map of the pax form 1.0, at the start of the entry's data.
  void ReadSparseMapInData(CEntryStatus& entry, int64_t real_size);
  // The entry becomes the sparse file the map describes, or a damaged
  // header when the map is not sound.
  void MakeSparse(CEntryStatus& entry, std::vector<SparseChunk> chunks, int64_t real_size, int64_t stored_size);
  CpioForm PeekCpioForm();
  bool ReadCpioEntry(CEntryStatus& entry);
  bool ReadArEntry(CEntryStatus& entry);
  void ReadBsdName(CEntryStatus& entry, int64_t length);
  bool ReadSingleMember(CEntryStatus& entry);
  void Publish(const CEntryStatus& entry, CEntryStatus& out);
  // The kept copy buffer, grown to at least size bytes; null when memory
  // runs out.
  char* CopyBufferFor(size_t size);
  void ReadLongNameTable(const CEntryStatus& table);
  std::string LookUpLongName(const std::string& reference) const;

  CEntryStatus current_;
  int kind_ = 0;
  std::unique_ptr<CPackedStream> stream_;
  int32_t entry_count_ = 0;
  bool write_mode_ = false;
  std::unique_ptr<std::vector<char>> long_names_;
  // The table was cut at its cap: a name running into the cut is unknown.
  bool long_names_cut_ = false;
  // The current entry's data has not been read or skipped yet.
  bool data_pending_ = false;
  WalkState walk_state_ = WalkState::kAtHeader;
  // Bytes ScanForHeader read beyond the header it found; the next reads
  // take them from read_ahead_used_ on.
  std::vector<char> read_ahead_;
  size_t read_ahead_used_ = 0;
  uint32_t size_limit_;
  // Extraction copies through this buffer, as large as the largest entry
  // so far up to the file buffers' size and kept from entry to entry:
  // reads and writes as large as a stdio buffer pass it by.
  std::unique_ptr<char[]> copy_buffer_;
  size_t copy_buffer_size_ = 0;
  // What the global extended headers read so far say, and what the last
  // extended header says of the entry behind it.
  PaxValues global_pax_;
  PaxValues pending_pax_;
  // The form of a cpio archive's headers, from its first one.
  std::optional<CpioForm> cpio_form_;
};

// Creates every missing directory along the path, ignoring failures. The
// path is the system's (only the temporary path reaches it), so only the
// system's separator divides it.
void MakeDirs(const std::string& directory);

}  // namespace kestrel::tar
