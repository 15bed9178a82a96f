// The TAR family's engine: opens an archive of any kind over a packed
// stream and walks it one entry at a time. After NextEntry the stream
// stands at the entry's data, which must be extracted or skipped before
// the next NextEntry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tar/entry_status.h"
#include "tar/packed_stream.h"

namespace kestrel::tar {

class CEntryDataReader;

class CArchiveReader {
 public:
  CArchiveReader() = default;
  virtual ~CArchiveReader() { Close(); }
  CArchiveReader(const CArchiveReader&) = delete;
  CArchiveReader& operator=(const CArchiveReader&) = delete;

  // kind KIND_AUTO detects the container; a plain file that is no archive
  // is refused.
  bool Open(const char* path, const char* mode, int kind);
  bool Close();

  // True with the next entry in out and in current(); false at the end.
  // Throws CTar32Exception (TARERR_HEADER_CHECK, TARERR_HEADER_READ, or
  // TARERR_MEMORY when an ar long-name table cannot be held).
  bool NextEntry(CEntryStatus& out);

  // Skips the unread data and padding of the current entry.
  bool SkipCurrent();
  // Copies the current entry's data into a new file at path. False when
  // the file cannot be created or written or the data ends early or is
  // damaged (the file stays), and for a null path, which skips the entry.
  bool Extract(const char* path);

  const CEntryStatus& current() const { return current_; }
  int kind() const { return kind_; }
  int entry_count() const { return entry_count_; }

 private:
  friend class CEntryDataReader;

  bool ReadTarEntry(CEntryStatus& entry);
  bool ReadCpioEntry(CEntryStatus& entry);
  bool ReadArEntry(CEntryStatus& entry);
  bool ReadSingleMember(CEntryStatus& entry);
  void Publish(const CEntryStatus& entry, CEntryStatus& out);
  void ReadLongNameTable(const CEntryStatus& table);
  std::string LookUpLongName(const std::string& reference) const;

  CEntryStatus current_;
  int kind_ = 0;
  std::unique_ptr<CPackedStream> stream_;
  int32_t entry_count_ = 0;
  bool write_mode_ = false;
  std::unique_ptr<std::vector<char>> long_names_;
  // The current entry's data has not been read or skipped yet.
  bool data_pending_ = false;
};

// Creates every missing directory along the path, ignoring failures. The
// path is the system's (only the temporary path reaches it), so only the
// system's separator divides it.
void MakeDirs(const std::string& directory);

}  // namespace kestrel::tar
