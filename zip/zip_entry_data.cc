/*
 * Adapts minizip's current entry to EntryData. OpenMinizipEntryData hands the object out only when
 * minizip opens the entry decoded; otherwise nothing is returned. MinizipCurrentEntry's open_ flag
 * lets Close, the destructor and a repeated Open end the entry at most once.
 */
#include "zip/zip_entry_data.h"

#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

class MinizipEntryData final : public EntryData {
 public:
  explicit MinizipEntryData(unzFile reader) : entry_(reader) {}

  int Open() { return entry_.Open(false); }
  int Read(char* out, unsigned capacity) override { return entry_.Read(out, capacity); }
  int Close() override { return entry_.Close(); }

 private:
  MinizipCurrentEntry entry_;
};

}  // namespace

int MinizipCurrentEntry::Open(bool raw) {
  // Ends an entry left open by an earlier Open first, dropping that close's status.
  Close();
  int method = 0;
  int level = 0;
  const int status = unzOpenCurrentFile2(reader_, &method, &level, raw ? 1 : 0);
  open_ = status == UNZ_OK;
  return status;
}

int MinizipCurrentEntry::Close() {
  if (!open_) return ZIP_STATUS_OK;
  // Cleared before the call, so a failing close is not repeated by the destructor.
  open_ = false;
  return unzCloseCurrentFile(reader_);
}

int OpenMinizipEntryData(unzFile reader, std::unique_ptr<EntryData>* data) {
  auto minizip = std::make_unique<MinizipEntryData>(reader);
  const int status = minizip->Open();
  if (status == UNZ_OK) *data = std::move(minizip);
  return status;
}

}  // namespace kestrel::zip
