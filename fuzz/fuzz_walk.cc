/*
 * Writes the input beside the archive, opens it with the family's size limit and walks its
 * entries, first with the first call and then with the next call, until an end result. Each call's
 * code and temporary file is checked. After the close, both folders are checked and the archive's
 * folder is cleared for the next input.
 */
#include "fuzz/fuzz_walk.h"

#include <vector>

#include "fuzz/walk_checks.h"

namespace kestrel::fuzz {
namespace {

void Walk(const Family& family, KESTREL_HANDLE handle, size_t input_bytes) {
  const size_t max_calls = CallBound(family, input_bytes);
  char entry_name[4096];
  char temp_name[22];
  for (size_t call = 1;; ++call) {
    // Emptied before each call, so a call that makes no file leaves no stale name for
    // CheckTempFile to examine.
    temp_name[0] = '\0';
    const int code = (call == 1 ? family.calls.first : family.calls.next)(handle, entry_name, temp_name);
    CheckCode(family, code, call);
    CheckTempFile(family, temp_name, call);
    if (code == RESULT_END_OF_ARCHIVE || code == RESULT_VOLUME_ORDER) return;
    if (call == max_calls) ReportEndlessWalk(family, call, input_bytes);
  }
}

}  // namespace

void WalkInput(const Family& family, const std::string& archive_name, const uint8_t* data, size_t size) {
  WriteBesideArchive(archive_name, data, size);
  const std::string path = ArchiveDir() + "/" + archive_name;
  // Writable and roomy: a family may write a following volume's name here.
  std::vector<char> path_buffer(path.begin(), path.end());
  path_buffer.resize(path.size() + 4096, '\0');
  KESTREL_HANDLE handle = family.calls.open(path_buffer.data(), TempDir().c_str(), family.size_limit);
  if (handle != nullptr) {
    Walk(family, handle, BytesBesideArchive());
    family.calls.close(handle);
  }
  CheckTempFolder(family);
  CheckNothingNewBesideArchive(family);
  ClearArchiveDir();
}

}  // namespace kestrel::fuzz
