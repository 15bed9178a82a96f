/*
 * Turns a cabinet's own file records into one folder number per file plus two continuation facts,
 * then checks them against the cabinet the library parsed. LoadContinuationFacts runs
 * ReadCabinetRecords, DeriveContinuationFacts and AgreesWithLibrary in that order and stops at the
 * first false, so facts count as known only when all three succeed. DeriveContinuationFacts maps
 * the special continuation indices onto real folder numbers. AgreesWithLibrary then walks the
 * library's linked lists of files and folders in step with the records.
 */
#include "cab/continuation_facts.h"

#include <cstring>

namespace kestrel::cab {
namespace {

bool RunsFromPrevious(uint16_t index) {
  return index == kFolderContinuedFromPrevious || index == kFolderContinuedBothWays;
}

bool RunsIntoNext(uint16_t index) {
  return index == kFolderContinuedToNext || index == kFolderContinuedBothWays;
}

// Counts from 0 along the cabinet's folder list. Returns kNoFile when the folder is not on the
// list, a null folder included. kNoFile can never equal a uint16_t entry of file_folders, so that
// file fails the comparison.
size_t FolderNumber(const mscabd_cabinet& cabinet, const mscabd_folder* folder) {
  size_t number = 0;
  for (const mscabd_folder* f = cabinet.folders; f != nullptr; f = f->next, ++number) {
    if (f == folder) return number;
  }
  return kNoFile;
}

size_t CountFolders(const mscabd_cabinet& cabinet) {
  size_t count = 0;
  for (const mscabd_folder* f = cabinet.folders; f != nullptr; f = f->next) ++count;
  return count;
}

// Both sides must agree on whether a next cabinet exists. Names are compared only when both say
// one does, and a null library name fails.
bool SameNextCabinet(const CabinetRecords& records, const mscabd_cabinet& cabinet) {
  const bool library_has_next = (cabinet.flags & MSCAB_HDR_NEXTCAB) != 0;
  if (library_has_next != records.has_next_cabinet) return false;
  if (!records.has_next_cabinet) return true;
  return cabinet.nextname != nullptr && records.next_cabinet_name == cabinet.nextname;
}

}  // namespace

bool DeriveContinuationFacts(const CabinetRecords& records, ContinuationFacts* facts) {
  *facts = ContinuationFacts{};
  const uint16_t folders = records.folder_count;
  // facts has already been cleared, so a false return leaves it empty.
  if (folders == 0 || records.files.empty()) return false;
  facts->folder_count = folders;
  facts->file_folders.reserve(records.files.size());
  for (size_t i = 0; i < records.files.size(); ++i) {
    const uint16_t index = records.files[i].folder_index;
    // A both-ways file must lie in the first folder and in the last, which only works when they
    // are the same folder, 0.
    if (index == kFolderContinuedBothWays && folders != 1) return false;
    uint16_t folder = index;
    // With 3 folders, a from-previous (or both-ways) file resolves to folder 0, a to-next file to
    // folder 2, and a plain index of 3 or more is refused.
    if (RunsFromPrevious(index)) {
      folder = 0;
      facts->first_folder_from_previous = true;
    } else if (index == kFolderContinuedToNext) {
      folder = static_cast<uint16_t>(folders - 1);
    } else if (index >= folders) {
      return false;
    }
    // Only the first file that runs into the next cabinet is kept, because later ones find the
    // field already set.
    if (RunsIntoNext(index) && facts->first_forward_file == kNoFile) facts->first_forward_file = i;
    facts->file_folders.push_back(folder);
  }
  return true;
}

bool AgreesWithLibrary(const CabinetRecords& records, const ContinuationFacts& facts,
                       const mscabd_cabinet& cabinet) {
  // The folder count is compared first, so a per-file folder number found by FolderNumber is in
  // the same range as the derived one.
  if (CountFolders(cabinet) != facts.folder_count || !SameNextCabinet(records, cabinet)) return false;
  size_t i = 0;
  for (const mscabd_file* file = cabinet.files; file != nullptr; file = file->next, ++i) {
    // The library lists more files than the records hold.
    if (i == records.files.size()) return false;
    const CabinetFileRecord& record = records.files[i];
    if (file->filename == nullptr || record.name != file->filename || record.length != file->length ||
        FolderNumber(cabinet, file->folder) != facts.file_folders[i]) {
      return false;
    }
  }
  // This fails when the library lists fewer files than the records.
  return i == records.files.size();
}

bool LoadContinuationFacts(mspack_system& files, const char* path, const mscabd_cabinet& cabinet,
                           ContinuationFacts* facts) {
  CabinetRecords records;
  return ReadCabinetRecords(files, path, &records) && DeriveContinuationFacts(records, facts) &&
         AgreesWithLibrary(records, *facts, cabinet);
}

}  // namespace kestrel::cab
