// Reading the current entry's data without running into the next header,
// and skipping what is left of it with its padding.
#pragma once

#include <cstdint>

namespace kestrel::tar {

class CArchiveReader;

class CEntryDataReader {
 public:
  CEntryDataReader() = default;
  ~CEntryDataReader();
  CEntryDataReader(const CEntryDataReader&) = delete;
  CEntryDataReader& operator=(const CEntryDataReader&) = delete;

  // Works on the reader's current entry. A lone compressed member is its
  // whole stream, so its recorded size (the gzip trailer's, taken modulo
  // 2^32 and of the last member only) does not bound the reading. A sparse
  // file delivers the regions' bytes as stored, not its real size.
  void Attach(CArchiveReader& reader);
  // Bytes delivered, 0 at the end of the entry, -1 on a stream error; never
  // beyond the entry's size.
  int Read(void* buffer, int length);
  // Skips the unread rest of the entry and its padding; false if the stream
  // cannot move forward.
  bool Finish();

  int64_t position() const { return position_; }
  bool unbounded() const { return size_ == -1; }

 private:
  // The archive reader whose stream this reads; none once finished.
  CArchiveReader* reader_ = nullptr;
  int64_t position_ = 0;
  int64_t size_ = 0;
  int32_t block_ = 0;
  // The entry's stored bytes the header reader took in front of the data.
  int64_t lead_ = 0;
};

}  // namespace kestrel::tar
