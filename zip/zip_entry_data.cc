#include "zip/zip_entry_data.h"

#include "zip/zip_status.h"

namespace kestrel::zip {
namespace {

class MinizipEntryData final : public EntryData {
 public:
  explicit MinizipEntryData(unzFile reader) : reader_(reader) {}
  ~MinizipEntryData() override { Close(); }

  int Open() {
    const int status = unzOpenCurrentFile(reader_);
    open_ = status == UNZ_OK;
    return status;
  }
  int Read(char* out, unsigned capacity) override { return unzReadCurrentFile(reader_, out, capacity); }
  int Close() override {
    if (!open_) return ZIP_STATUS_OK;
    open_ = false;
    return unzCloseCurrentFile(reader_);
  }

 private:
  unzFile reader_;
  bool open_ = false;
};

}  // namespace

int OpenMinizipEntryData(unzFile reader, std::unique_ptr<EntryData>* data) {
  auto minizip = std::make_unique<MinizipEntryData>(reader);
  const int status = minizip->Open();
  if (status == UNZ_OK) *data = std::move(minizip);
  return status;
}

}  // namespace kestrel::zip
