/*
 * Drives a family's four exports the way a host does and records every call. Walker::Get fills
 * poisoned name buffers, calls the first or next export and reads the temporary file that call
 * announced. WalkArchive opens the archive and loops Walker calls until the end code or the call
 * cap. It deletes each temporary file once it has been read, then closes. Codes and CaseName
 * reduce a walk to its result codes and to a test name.
 */
#include "tests/support/archive_walk.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "tests/support/test_support.h"

namespace kestrel::test {

const FamilyExports kArjExports = {ARJ_OpenArchive, ARJ_GetFirstFile, ARJ_GetNextFile, ARJ_CloseArchive};
const FamilyExports kCabExports = {CABMSCF_OpenArchive, CABMSCF_GetFirstFile, CABMSCF_GetNextFile,
                                   CABMSCF_CloseArchive};
const FamilyExports kRarExports = {RAR_OpenArchive, RAR_GetFirstFile, RAR_GetNextFile, RAR_CloseArchive};
const FamilyExports kTarExports = {TAR_OpenArchive, TAR_GetFirstFile, TAR_GetNextFile, TAR_CloseArchive};
const FamilyExports kZipExports = {ZIP_OpenArchive, ZIP_GetFirstFile, ZIP_GetNextFile, ZIP_CloseArchive};

Step Walker::Get(bool first) {
  char entry_name[4096];
  char temp_name[22];
  // Filling with '#' and ending with NUL makes an unwritten buffer read back as a run of '#' (4095
  // in the entry name, 21 in the temp name), so a skipped buffer shows.
  std::memset(entry_name, '#', sizeof entry_name);
  entry_name[sizeof entry_name - 1] = '\0';
  std::memset(temp_name, '#', sizeof temp_name);
  temp_name[sizeof temp_name - 1] = '\0';
  Step step;
  step.code = (first ? family_.first : family_.next)(handle_, entry_name, temp_name);
  step.entry = entry_name;
  step.temp = temp_name;
  // Only a nonempty temp name with no '#' left in it counts as written and is looked up in
  // temp_dir_.
  if (step.temp.find('#') == std::string::npos && !step.temp.empty()) {
    const std::string path = temp_dir_ + "/" + step.temp;
    // (A directory planted at the name is no file: Windows cannot read one.)
    step.has_file = FileExists(path) && KindOf(path) != Kind::kDirectory;
    if (step.has_file) step.data = ReadFile(path);
  }
  return step;
}

WalkResult WalkArchive(const FamilyExports& family, const std::string& archive, const std::string& temp_dir,
                       unsigned limit, size_t max_calls) {
  WalkResult walk;
  // Writable: a family may write a following volume's name into it.
  std::string path_buffer = archive;
  // The 4096 extra NUL bytes give the family room to write a longer name in place; data() is
  // writable because the string owns its buffer.
  path_buffer.resize(archive.size() + 4096, '\0');
  KESTREL_HANDLE handle = family.open(path_buffer.data(), temp_dir.c_str(), limit);
  walk.opened = handle != nullptr;
  if (!walk.opened) return walk;
  Walker walker(family, handle, temp_dir);
  // Close runs whether the loop met the end code or used up max_calls, and the end step is kept in
  // steps, so a complete walk ends with it.
  for (size_t call = 0; call < max_calls; ++call) {
    Step step = call == 0 ? walker.First() : walker.Next();
    // The file is removed only after Get has already read it into step.data.
    if (step.has_file) std::remove((temp_dir + "/" + step.temp).c_str());
    const bool end = step.code == RESULT_END_OF_ARCHIVE;
    walk.steps.push_back(std::move(step));
    if (end) break;
  }
  walk.closed = family.close(handle);
  return walk;
}

std::vector<int> Codes(const WalkResult& walk) {
  std::vector<int> codes;
  for (const Step& step : walk.steps) codes.push_back(step.code);
  return codes;
}

std::string CaseName(const std::string& archive, unsigned limit) {
  std::string name = archive + "_limit" + std::to_string(limit);
  for (char& c : name) {
    // The cast keeps bytes above 127 from reaching isalnum as negative values; "a.zip" with limit
    // 5 becomes "a_zip_limit5".
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

}  // namespace kestrel::test
