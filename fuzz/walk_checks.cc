#include "fuzz/walk_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fuzz/work_dir.h"

namespace kestrel::fuzz {
namespace {

// The end call, a failure or two before it, and a handful of odd headers.
constexpr size_t kSpareCalls = 16;

template <typename... Args>
[[noreturn]] void Broken(const Family& family, const char* format, Args... args) {
  std::fprintf(stderr, "\n==kestrel-fuzz== %s: ", family.name);
  std::fprintf(stderr, format, args...);
  std::fprintf(stderr, "\n");
  std::abort();
}

// When a check runs: after a get call, or (call 0) after the close.
std::string After(size_t call) { return call == 0 ? "after the close" : "after get call " + std::to_string(call); }

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

void CheckCode(const Family& family, int code, size_t call) {
  if (std::find(family.codes.begin(), family.codes.end(), code) == family.codes.end()) {
    Broken(family, "get call %zu returned %d, a code its table never gives", call, code);
  }
}

void CheckAndRemoveTempFiles(const Family& family, size_t call) {
  for (const DirEntry& entry : ListDir(TempDir())) {
    if (!entry.regular) {
      Broken(family, "%s the temporary folder holds %s, which is not a regular file", After(call).c_str(),
             entry.name.c_str());
    }
    if (static_cast<unsigned long long>(entry.size) > family.size_limit) {
      Broken(family, "%s %s holds %lld bytes, over the limit of %u", After(call).c_str(), entry.name.c_str(),
             static_cast<long long>(entry.size), family.size_limit);
    }
    unlink((TempDir() + "/" + entry.name).c_str());
  }
}

size_t CallBound(const Family& family, size_t input_bytes) {
  return kSpareCalls + (input_bytes * family.entries_per_kib + 1023) / 1024;
}

void ReportEndlessWalk(const Family& family, size_t calls, size_t input_bytes) {
  Broken(family, "no end after %zu get calls over %zu bytes of input", calls, input_bytes);
}

FoldersBefore NoteFolders() { return {NamesIn(ArchiveDir()), NamesIn(WorkDir())}; }

void CheckFoldersUnchanged(const Family& family, const FoldersBefore& before) {
  const std::vector<std::string> archive_dir = NamesIn(ArchiveDir());
  if (archive_dir != before.archive_dir) {
    Broken(family, "the archive's folder held [%s] and holds [%s] after the walk", Joined(before.archive_dir).c_str(),
           Joined(archive_dir).c_str());
  }
  const std::vector<std::string> work_dir = NamesIn(WorkDir());
  if (work_dir != before.work_dir) {
    Broken(family, "the work folder held [%s] and holds [%s] after the walk", Joined(before.work_dir).c_str(),
           Joined(work_dir).c_str());
  }
}

}  // namespace kestrel::fuzz
