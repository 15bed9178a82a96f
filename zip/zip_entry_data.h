// Where an entry's decoded bytes come from while they are copied into its
// temporary file. minizip reads and decodes ordinary entries; entries it
// cannot place are read by our own reader (zip_raw_entry_data.h). The copy
// knows nothing else of either.
#pragma once

#include <minizip/unzip.h>

#include <memory>

namespace kestrel::zip {

class EntryData {
 public:
  virtual ~EntryData() = default;
  // Decoded bytes into out: a count of at most capacity, 0 at the end of
  // the entry's data (never past its recorded uncompressed size), or a
  // negative ZIP status.
  virtual int Read(char* out, unsigned capacity) = 0;
  // Ends the reading: ZIP_STATUS_CRC_ERROR when every recorded byte came
  // out and their CRC-32 differs from the recorded one, else ZIP_STATUS_OK
  // (or, for minizip, its own failure).
  virtual int Close() = 0;
};

// minizip's current entry, open from Open to Close (or destruction):
// decoded, or raw (its bytes as stored, which minizip does not check).
class MinizipCurrentEntry {
 public:
  explicit MinizipCurrentEntry(unzFile reader) : reader_(reader) {}
  ~MinizipCurrentEntry() { Close(); }
  MinizipCurrentEntry(const MinizipCurrentEntry&) = delete;
  MinizipCurrentEntry& operator=(const MinizipCurrentEntry&) = delete;

  // minizip's status.
  int Open(bool raw);
  int Read(void* out, unsigned capacity) { return unzReadCurrentFile(reader_, out, capacity); }
  // minizip's status of the close (its CRC check for a decoded entry);
  // ZIP_STATUS_OK when the entry is not open.
  int Close();

 private:
  unzFile reader_;
  bool open_ = false;
};

// Opens minizip's current entry. Returns a ZIP status; on success data
// reads it.
int OpenMinizipEntryData(unzFile reader, std::unique_ptr<EntryData>* data);

}  // namespace kestrel::zip
