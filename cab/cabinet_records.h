// A reader of our own for the records at the front of a cabinet file
// (CFHEADER, the CFFOLDER array and the CFFILE list), as the published
// cabinet format lays them out. It trusts no count or offset in the file:
// every read is checked against what the file holds.
#pragma once

#include <mspack.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::cab {

// CFFILE folder indices that mark a file running across a cabinet's edge.
constexpr uint16_t kFolderContinuedFromPrevious = 0xFFFD;
constexpr uint16_t kFolderContinuedToNext = 0xFFFE;
constexpr uint16_t kFolderContinuedBothWays = 0xFFFF;

// Names and cabinet names are at most 255 bytes and a terminator.
constexpr size_t kCabinetStringCapacity = 256;

struct CabinetFileRecord {
  uint32_t length = 0;         // uncompressed size
  uint32_t folder_offset = 0;  // where the file starts in its folder's data
  uint16_t folder_index = 0;   // a folder number or one of the values above
  std::string name;
};

struct CabinetRecords {
  uint16_t folder_count = 0;
  bool has_next_cabinet = false;
  std::string next_cabinet_name;
  std::vector<CabinetFileRecord> files;  // in record order
};

// Reads the records of the cabinet at path through files, the cabinet file
// layer, which shows a cabinet behind a stub from its own start. False when
// the file cannot be read or a record runs past the file's end or past its
// string limit.
bool ReadCabinetRecords(mspack_system& files, const char* path, CabinetRecords* records);

}  // namespace kestrel::cab
