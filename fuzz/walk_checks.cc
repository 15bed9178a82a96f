/*
 * Each failed check goes through Broken, which prints the family prefix and a message to stderr
 * and aborts. Temporary files must be regular and within the size limit, and are then deleted.
 * They are checked one by one after each get call and once more as a whole folder after the close.
 * The folder checks compare sorted name lists.
 */
#include "fuzz/walk_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/work_dir.h"

namespace kestrel::fuzz {
namespace {

// The end call, a failure or two before it, and a handful of odd headers.
constexpr size_t kSpareCalls = 16;

template <typename... Args>
[[noreturn]] void Broken(const Family& family, const char* format, Args... args) {
  std::fprintf(stderr, "\n==kestrel-fuzz== %s: ", family.calls.prefix);
  std::fprintf(stderr, format, args...);
  std::fprintf(stderr, "\n");
  std::abort();
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  // Joins names with commas inside brackets, for example "[a, b]", or "[]" when there are none.
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return "[" + text + "]";
}

// when: "after get call N" or "after the close".
void CheckAndRemove(const Family& family, const DirEntry& file, const std::string& when) {
  // A name the call reported but never created is not treated as an error here.
  if (!file.exists) return;
  if (!file.regular) {
    Broken(family, "%s the temporary folder holds %s, which is not a regular file", when.c_str(), file.name.c_str());
  }
  // The size is cast to unsigned before the comparison, because off_t is signed and the limit is
  // unsigned.
  if (static_cast<unsigned long long>(file.size) > family.size_limit) {
    Broken(family, "%s %s holds %lld bytes, over the limit of %u", when.c_str(), file.name.c_str(),
           static_cast<long long>(file.size), family.size_limit);
  }
  unlink((TempDir() + "/" + file.name).c_str());
}

}  // namespace

void CheckCode(const Family& family, int code, size_t call) {
  if (std::find(family.codes.begin(), family.codes.end(), code) == family.codes.end()) {
    Broken(family, "get call %zu returned %d, a code its table never gives", call, code);
  }
}

void CheckTempFile(const Family& family, const char* temp_name, size_t call) {
  if (*temp_name == '\0') return;
  CheckAndRemove(family, Examine(TempDir(), temp_name), "after get call " + std::to_string(call));
}

void CheckTempFolder(const Family& family) {
  for (const DirEntry& file : ListDir(TempDir())) CheckAndRemove(family, file, "after the close");
}

void CheckNothingNewBesideArchive(const Family& family) {
  const std::vector<std::string> written = NamesBesideArchive();
  const std::vector<std::string> archive_dir = NamesIn(ArchiveDir());
  // Both lists are sorted by the same string order, so the same set of names compares equal.
  if (archive_dir != written) {
    Broken(family, "the archive's folder should hold %s and holds %s", Joined(written).c_str(),
           Joined(archive_dir).c_str());
  }
  const std::vector<std::string> folders = {"archive", "temp"};
  const std::vector<std::string> work_dir = NamesIn(WorkDir());
  if (work_dir != folders) Broken(family, "the work folder holds %s", Joined(work_dir).c_str());
}

size_t CallBound(const Family& family, size_t input_bytes) {
  // Entries are rounded up per KiB and the spare calls are added: 100 bytes at 32 entries a KiB
  // give (3200 + 1023) / 1024 = 4, so the bound is 20 calls.
  return kSpareCalls + (input_bytes * family.entries_per_kib + 1023) / 1024;
}

void ReportEndlessWalk(const Family& family, size_t calls, size_t input_bytes) {
  Broken(family, "no end after %zu get calls over %zu bytes of input", calls, input_bytes);
}

}  // namespace kestrel::fuzz
