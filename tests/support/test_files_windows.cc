/*
 * Windows side of the test system services, built on the A-suffixed file, directory and time-zone
 * calls. Links and FIFOs are never made here, so those services report failure or nothing. Times
 * are converted from FILETIME ticks to seconds since 1970.
 */
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/test_files.h"

namespace kestrel::test {
namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;
// 100-nanosecond ticks between 1601 and 1970.
constexpr int64_t kTicksTo1970 = 116444736000000000;
constexpr int64_t kTicksPerSecond = 10000000;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

int64_t SecondsSince1970(const FILETIME& time) {
  // dwLowDateTime is unsigned, so OR-ing it in adds no sign bits to the high half.
  const int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // Division truncates toward zero: kTicksTo1970 plus 25000000 ticks gives 2 seconds.
  return (ticks - kTicksTo1970) / kTicksPerSecond;
}

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, data) != 0;
}

}  // namespace

Kind KindOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == kNoAttributes) return Kind::kMissing;
  // The reparse-point test comes before the directory test, so a directory that is a reparse point
  // reports kLink.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return Kind::kOther;
  return Kind::kFile;
}

// Any attributes at all count, so a directory exists too.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != kNoAttributes; }

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already returned the first entry, hence the do-while.
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

bool MakeDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool MakeDirectories(const std::string& path) {
  for (size_t at = 1; at < path.size(); ++at) {
    // Both separators count, and one right after ':' is skipped. For "C:\a\b" this makes "C:\a"
    // (never "C:"), then "C:\a\b". Failures are ignored, and the final kind decides.
    if (IsSeparator(path[at]) && path[at - 1] != ':') MakeDirectory(path.substr(0, at));
  }
  MakeDirectory(path);
  return KindOf(path) == Kind::kDirectory;
}

void RemoveTree(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // Windows removes nothing read-only
  if (KindOf(path) == Kind::kDirectory) {
    for (const std::string& name : ListDirectory(path)) RemoveTree(path + "\\" + name);
    RemoveDirectoryA(path.c_str());
  } else {
    DeleteFileA(path.c_str());
  }
}

std::string MakeScratchDirectory() {
  char system_temp[MAX_PATH + 1] = {};
  if (GetTempPathA(sizeof system_temp, system_temp) == 0) throw std::runtime_error("no temporary directory");
  static unsigned made = 0;
  // GetTempPathA ends its path with a backslash, so the name is appended directly; the process id
  // and the static counter keep names apart across processes and within one.
  const std::string base = std::string(system_temp) + "kestrel-test." + std::to_string(GetCurrentProcessId()) + "-";
  // MakeDirectory fails on a taken name, so up to 1000 successive counter values are tried before
  // this throws.
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = base + std::to_string(made++);
    if (MakeDirectory(candidate)) return candidate;
  }
  throw std::runtime_error("cannot make a scratch directory in " + std::string(system_temp));
}

// The tests make no links on Windows: that takes a privilege a host does
// not run with, and Wine keeps no links of its own.
bool MakeLink(const std::string&, const std::string&) { return false; }

std::string LinkTarget(const std::string&) { return ""; }

bool LinksCanBeMade() { return false; }

bool MakeFifo(const std::string&) { return false; }

bool MakeReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // Other attributes are kept; only the read-only bit is added.
  return attributes != kNoAttributes && SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY) != 0;
}

bool IsReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Only a regular file qualifies, so a directory or a missing path gives false.
bool OwnerMayReadAndWrite(const std::string& path) { return KindOf(path) == Kind::kFile && !IsReadOnly(path); }

int64_t LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return Attributes(path, &data) ? SecondsSince1970(data.ftLastWriteTime) : -1;
}

int64_t LastAccessTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return Attributes(path, &data) ? SecondsSince1970(data.ftLastAccessTime) : -1;
}

bool WriteAt(const std::string& path, uint64_t offset, const std::string& data) {
  // OPEN_ALWAYS makes the file when it is absent and keeps existing content; share mode 0 holds
  // the file exclusively until it is closed.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  // Where the file system keeps no holes, the gap is written out.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  DWORD written = 0;
  const bool ok = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
                  WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                  written == data.size();
  return CloseHandle(file) && ok;
}

WorkingDirectory::WorkingDirectory(const std::string& path) {
  char saved[MAX_PATH + 1];
  const DWORD length = GetCurrentDirectoryA(sizeof saved, saved);
  // A return above MAX_PATH is the size a longer path would need, so in that case nothing is saved
  // or changed.
  if (length == 0 || length > MAX_PATH) return;
  saved_ = saved;
  changed_ = SetCurrentDirectoryA(path.c_str()) != 0;
}

WorkingDirectory::~WorkingDirectory() {
  if (changed_ && !SetCurrentDirectoryA(saved_.c_str())) std::abort();  // the other tests would run elsewhere
}

// No zone is set or restored; InForce reports the system's zone as it stands.
UtcZone::UtcZone() = default;
UtcZone::~UtcZone() = default;

bool UtcZone::InForce() {
  TIME_ZONE_INFORMATION zone;
  const DWORD kind = GetTimeZoneInformation(&zone);
  // UTC is taken as zero bias in standard time with no daylight transition date, which wMonth 0
  // marks.
  return kind != TIME_ZONE_ID_INVALID && zone.Bias == 0 && zone.StandardBias == 0 && zone.DaylightDate.wMonth == 0;
}

}  // namespace kestrel::test
