// What a cabinet's own CFFILE records say about the folders that run across
// its edges, checked against the cabinet as the library parsed it. The
// library keeps the same facts privately; the adapter reads them itself.
#pragma once

#include <mspack.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cab/cabinet_records.h"

namespace kestrel::cab {

constexpr size_t kNoFile = static_cast<size_t>(-1);

struct ContinuationFacts {
  uint16_t folder_count = 0;
  // The first folder runs in from the previous cabinet (backward continuation).
  bool first_folder_from_previous = false;
  // The first file that runs on into the next cabinet: the last folder's
  // forward continuation, or kNoFile.
  size_t first_forward_file = kNoFile;
  // Each file's folder number, continuation values resolved.
  std::vector<uint16_t> file_folders;

  size_t file_count() const { return file_folders.size(); }
  bool FileFolderFromPrevious(size_t file) const {
    return file_folders[file] == 0 && first_folder_from_previous;
  }
  bool LastFolderRunsOn() const { return first_forward_file != kNoFile; }
};

// Derives the facts from the records. False when the records give no
// facts: no folders or files, a folder number out of range, or a file
// running both ways in a cabinet of several folders (such a file would have
// to lie in the first folder and the last at once).
bool DeriveContinuationFacts(const CabinetRecords& records, ContinuationFacts* facts);

// True when the library's cabinet holds the same files in the same order
// (name, length, folder), the same number of folders and the same
// next-cabinet name as the records. Only for a cabinet not yet joined to
// others.
bool AgreesWithLibrary(const CabinetRecords& records, const ContinuationFacts& facts,
                       const mscabd_cabinet& cabinet);

// Reads the records of the cabinet the library opened from path, through
// the library's file layer files, and derives its facts. False when they
// cannot be read, give no facts or disagree with the library's reading: the
// facts are then unknown.
bool LoadContinuationFacts(mspack_system& files, const char* path, const mscabd_cabinet& cabinet,
                           ContinuationFacts* facts);

}  // namespace kestrel::cab
