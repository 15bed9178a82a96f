// Walking an archive through a family's four exports, as a host does.
#pragma once

#include <string>
#include <vector>

#include "include/kestrel.h"

namespace kestrel::test {

struct FamilyExports {
  KESTREL_HANDLE(KESTREL_CALL* open)(const char*, const char*, unsigned);
  int(KESTREL_CALL* first)(KESTREL_HANDLE, char*, char*);
  int(KESTREL_CALL* next)(KESTREL_HANDLE, char*, char*);
  bool(KESTREL_CALL* close)(KESTREL_HANDLE);
};

extern const FamilyExports kArjExports;
extern const FamilyExports kCabExports;
extern const FamilyExports kRarExports;
extern const FamilyExports kTarExports;
extern const FamilyExports kZipExports;

struct Step {
  int code = 0;
  std::string entry;      // the entry-name buffer after the call
  std::string temp;       // the temporary-name buffer after the call
  bool has_file = false;  // a file of that name exists in the temp dir
  std::string data;       // its content, when it exists
};

// Get calls on one handle, with buffers that start out poisoned so that
// unwritten bytes show.
class Walker {
 public:
  Walker(const FamilyExports& family, KESTREL_HANDLE handle, std::string temp_dir)
      : family_(family), handle_(handle), temp_dir_(std::move(temp_dir)) {}
  Step First() { return Get(true); }
  Step Next() { return Get(false); }

 private:
  Step Get(bool first);
  const FamilyExports& family_;
  KESTREL_HANDLE handle_;
  std::string temp_dir_;
};

struct WalkResult {
  bool opened = false;
  std::vector<Step> steps;  // up to and including RESULT_END_OF_ARCHIVE
  bool closed = false;
};

// Open, first, next until the end (at most max_calls calls), close. Each
// temporary file is read and deleted after its call, as a host does.
WalkResult WalkArchive(const FamilyExports& family, const std::string& archive, const std::string& temp_dir,
                       unsigned limit = 0xFFFFFFFFu, size_t max_calls = 10000);

// The result codes of the walk's steps, for compact expectations.
std::vector<int> Codes(const WalkResult& walk);

// A test name for a walk over archive with limit: "<archive>_limit<N>" with
// everything but letters and digits turned into '_'.
std::string CaseName(const std::string& archive, unsigned limit);

}  // namespace kestrel::test
