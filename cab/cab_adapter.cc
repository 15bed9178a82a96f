// The CABMSCF family over libmspack's cabinet decompressor. The adapter's
// own part is the policy for cabinet sets: a handle offers the files of the
// opened cabinet whose folder begins there, and when one of them runs on
// into following cabinets, those are appended at open so that it can be
// decompressed whole. A file that does not start with a cabinet may carry
// one behind a stub, as a self-extractor does.
#include <mspack.h>

#include <algorithm>
#include <memory>
#include <new>

#include "api/family_adapter.h"
#include "api/handle_tag.h"
#include "api/temp_name.h"
#include "api/temp_path.h"
#include "cab/cab_file_system.h"
#include "cab/cab_handle.h"
#include "cab/cabinet_search.h"
#include "cab/cabinet_set.h"
#include "cab/cabmscf_exception.h"
#include "cab/continuation_facts.h"
#include "include/kestrel.h"

namespace kestrel::cab {
namespace {

// The library's names are at most 255 bytes; the host gets them unconverted.
constexpr size_t kEntryNameCapacity = kCabinetStringCapacity;

// The first file whose folder does not run in from a previous cabinet.
size_t FirstOfferedFile(const ContinuationFacts& facts) {
  for (size_t i = 0; i < facts.file_count(); ++i) {
    if (!facts.FileFolderFromPrevious(i)) return i;
  }
  return kNoFile;
}

// The library rebuilds its file list when cabinets are appended, so the
// file is looked up by position once the set is complete.
mscabd_file* FileAt(const mscabd_cabinet& cabinet, size_t position) {
  mscabd_file* file = cabinet.files;
  for (size_t i = 0; file != nullptr && i < position; ++i) file = file->next;
  return file;
}

// Sets the budget from the first offered file on; appends the following
// cabinets when one of those files runs on into them. False when the open
// must fail.
bool PlanOffer(CabHandle& cab, const ContinuationFacts& facts) {
  const size_t first = FirstOfferedFile(facts);
  if (first == kNoFile) return true;
  cab.remaining_count = static_cast<int>(facts.file_count() - first);
  if (facts.first_forward_file != kNoFile && facts.first_forward_file >= first) {
    cab.spanning_index = static_cast<int>(facts.first_forward_file - first);
    switch (AppendFollowingCabinets(cab)) {
      case SetWalkEnd::kNoMemory: return false;
      case SetWalkEnd::kResolved: cab.spanning_index = kNoContinuationPending; break;
      case SetWalkEnd::kStoppedShort: break;
    }
  }
  cab.first_offered = FileAt(*cab.first_cabinet, first);
  // An unresolved walk leaves the cursor for the first get call to set.
  if (cab.spanning_index == kNoContinuationPending) cab.cursor = cab.first_offered;
  return true;
}

// Where our reading of the records and the library's disagree (an odd
// folder index, file records other than those the header points at), the
// continuation facts are unknown: every file the library lists is offered
// and no following cabinet is looked for. A file that needs another
// cabinet then fails at its extraction, alone.
void PlanOfferWithoutFacts(CabHandle& cab) {
  int count = 0;
  for (const mscabd_file* file = cab.first_cabinet->files; file != nullptr; file = file->next) ++count;
  cab.remaining_count = count;
  cab.first_offered = cab.first_cabinet->files;
  cab.cursor = cab.first_offered;
}

// The cabinet at the start of the file, or else the first one the library
// can open at a candidate place behind a stub (the file layer then shows
// the file from there on). A false header before the real cabinet fails to
// open and is passed over.
mscabd_cabinet* OpenFirstCabinet(CabHandle& cab) {
  mscab_decompressor* decompressor = cab.decompressor;
  mscabd_cabinet* cabinet = decompressor->open(decompressor, cab.archive_path);
  if (cabinet != nullptr) return cabinet;
  cab.file_system.embedded_path = cab.archive_path;
  for (const int64_t candidate : FindCabinetCandidates(cab.archive_path)) {
    cab.file_system.embedded_offset = candidate;
    cabinet = decompressor->open(decompressor, cab.archive_path);
    if (cabinet != nullptr) return cabinet;
  }
  cab.file_system.embedded_path = nullptr;
  return nullptr;
}

void SpendBudget(CabHandle& cab) {
  int& budget = cab.spanning_index == kNoContinuationPending ? cab.remaining_count : cab.spanning_index;
  if (budget <= 0) throw CabmscfException(CABMSCF_ERR_NO_FILE_TO_OFFER);
  --budget;
}

// Works on the cursor's file. Every outcome moves the cursor on, a failed
// extraction too: retrying a broken file under a new name would only spend
// the budget of the files behind it.
void OfferFile(CabHandle& cab, char* entry_name, char* temp_name) {
  SpendBudget(cab);
  mscabd_file* file = cab.cursor;
  if (file == nullptr) throw CabmscfException(CABMSCF_ERR_NO_CURRENT_FILE);
  cab.cursor = file->next;

  const char* name = NextTempName(Family::kCabmscf);
  CopyTruncated(temp_name, kHostTempNameCapacity, name);
  CopyTruncated(entry_name, kEntryNameCapacity, file->filename);
  char path[kCabinetPathCapacity];
  if (!JoinTempPath(cab.temp_dir, name, path, sizeof path)) {
    throw CabmscfException(CABMSCF_ERR_TEMP_PATH_TOO_LONG);
  }
  if (file->length > cab.size_limit) throw CabmscfException(CABMSCF_ERR_TOO_LARGE);
  // The library reports an unknown method as a decoding failure; it is a
  // malformed folder record.
  if (file->folder != nullptr && MSCABD_COMP_METHOD(file->folder->comp_type) > MSCAB_COMP_LZX) {
    throw CabmscfException(MSPACK_ERR_DATAFORMAT);
  }
  const int error = cab.decompressor->extract(cab.decompressor, file, path);
  if (error != MSPACK_ERR_OK) throw CabmscfException(error);
}

int GetFile(void* handle, bool rewind, char* entry_name, char* temp_name) {
  try {
    CabHandle& cab = *static_cast<CabHandle*>(handle);
    if (rewind) cab.cursor = cab.first_offered;
    OfferFile(cab, entry_name, temp_name);
    return RESULT_OK;
  } catch (const CabmscfException& error) {
    return MapCabmscfCode(error.code());
  } catch (...) {
    return RESULT_FAILURE;
  }
}

// The largest file of the cabinet set: small cabinets are many, and each
// output file's buffer need not be larger.
uint64_t LargestFileLength(const mscabd_cabinet& cabinet) {
  uint64_t largest = 0;
  for (const mscabd_file* file = cabinet.files; file != nullptr; file = file->next) {
    largest = std::max<uint64_t>(largest, file->length);
  }
  return largest;
}

}  // namespace

void* OpenArchive(const char* archive_path, const char* temp_dir, unsigned size_limit) {
  try {
    std::unique_ptr<CabHandle> cab(new (std::nothrow) CabHandle);
    if (!cab) return nullptr;
    cab->archive_path = archive_path;
    cab->temp_dir = temp_dir;
    cab->size_limit = size_limit;
    if (!MakeCabFileSystem(&cab->file_system)) return nullptr;
    cab->decompressor = mspack_create_cab_decompressor(&cab->file_system);
    if (cab->decompressor == nullptr) return nullptr;
    cab->first_cabinet = OpenFirstCabinet(*cab);
    if (cab->first_cabinet == nullptr) return nullptr;
    cab->file_system.write_buffer_size = WriteBufferSizeFor(LargestFileLength(*cab->first_cabinet));
    ContinuationFacts facts;
    if (!LoadContinuationFacts(cab->file_system, archive_path, *cab->first_cabinet, &facts)) {
      PlanOfferWithoutFacts(*cab);
    } else if (!PlanOffer(*cab, facts)) {
      return nullptr;
    }
    return HostHandle(cab.release());
  } catch (...) {
    return nullptr;
  }
}

int GetFirstFile(void* handle, char* entry_name, char* temp_name) {
  return GetFile(handle, true, entry_name, temp_name);
}

int GetNextFile(void* handle, char* entry_name, char* temp_name) {
  return GetFile(handle, false, entry_name, temp_name);
}

bool CloseArchive(void* handle) {
  try {
    delete static_cast<CabHandle*>(handle);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace kestrel::cab
