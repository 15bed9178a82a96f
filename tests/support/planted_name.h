// Something planted at the name a family will give its next temporary file,
// as another user of a shared temporary directory could: the family must
// neither write through it nor change it.
#pragma once

#include <string>

#include "api/temp_name.h"
#include "tests/support/archive_walk.h"
#include "tests/support/test_support.h"

namespace kestrel::test {

enum class Planted {
  kLinkToFile,     // a link to a file elsewhere
  kDanglingLink,   // a link to a name elsewhere that does not exist yet
  kDirectory,      // an empty directory
  kFile,           // a plain file with content
};

constexpr Planted kEveryPlantedKind[] = {Planted::kLinkToFile, Planted::kDanglingLink, Planted::kDirectory,
                                         Planted::kFile};

const char* PlantedName(Planted kind);

// Links can be planted only where the system makes them for this process.
bool CanPlant(Planted kind);

class PlantedThing {
 public:
  // Plants kind at path; a link's target lies in a directory of its own.
  PlantedThing(Planted kind, const std::string& path);
  // True when the planted thing and whatever a link leads to are exactly as
  // they were planted.
  bool Unchanged() const;

 private:
  Planted kind_;
  std::string path_;
  ScratchDir elsewhere_;
};

// A family's walk past a taken temporary name: for every kind of planted
// thing, the first entry meets it and must report taken_code, leaving it
// unchanged; the second entry goes to the next name.
struct TakenNameWalk {
  const FamilyExports& family;
  Family counter;
  const char* prefix;  // of the family's temporary names
  std::string archive;
  int taken_code;
  std::string first_entry;
  std::string second_entry;
};

void ExpectTakenNamesLeftAlone(const TakenNameWalk& walk);

}  // namespace kestrel::test
