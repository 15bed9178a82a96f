// The system services the tests use on their own, apart from the library:
// kinds of path, listings, directories, links, modes, times and the time
// zone. One implementation per system (test_files_posix.cc,
// test_files_windows.cc), so that test bodies call no system service
// themselves and run alike on Linux and under Wine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::test {

// Whether the tests run on Windows, for the few that cannot apply there.
#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

// Skips a test that cannot apply on Windows; reason says why, in one line.
#define SKIP_ON_WINDOWS(reason) \
  if (::kestrel::test::kOnWindows) GTEST_SKIP() << "not on Windows: " << (reason)

enum class Kind { kMissing, kFile, kDirectory, kLink, kOther };

// What the path itself is; a link is not followed.
Kind KindOf(const std::string& path);

// Whether the path, or what a link at it points at, exists.
bool FileExists(const std::string& path);

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);

// One level; false when it cannot be made (something holds the name, say).
bool MakeDirectory(const std::string& path);

// Every missing level of path; false when the last one is not a directory.
bool MakeDirectories(const std::string& path);

// The path and everything below it, read-only files included.
void RemoveTree(const std::string& path);

// A new, empty directory in the system's temporary directory.
std::string MakeScratchDirectory();

// A symbolic link at link that points at target; false where the system
// makes none for this process (Windows without the privilege).
bool MakeLink(const std::string& target, const std::string& link);

// The target a link points at; "" for anything else.
std::string LinkTarget(const std::string& path);

// Whether this process can make links at all.
bool LinksCanBeMade();

// A FIFO at path; false where the system has none (Windows).
bool MakeFifo(const std::string& path);

// Takes every write permission away (Windows: the read-only attribute).
bool MakeReadOnly(const std::string& path);

// No one may write the file (Windows: the read-only attribute is set).
bool IsReadOnly(const std::string& path);

// The owner may read and write the file.
bool OwnerMayReadAndWrite(const std::string& path);

// Seconds since 1970 (UTC) of the last write or access; -1 when unknown.
int64_t LastWriteTime(const std::string& path);
int64_t LastAccessTime(const std::string& path);

// Writes data at offset, making the file first when it is absent; what lies
// before offset stays a hole where the system keeps holes.
bool WriteAt(const std::string& path, uint64_t offset, const std::string& data);

// The current directory is path for the guard's lifetime.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  bool changed() const { return changed_; }

 private:
  std::string saved_;
  bool changed_ = false;
};

// Puts the process in UTC for the guard's lifetime where the runtime takes
// the zone from the environment (POSIX). Windows keeps the system's zone,
// which no process can change for itself: InForce() tells whether it is UTC.
class UtcZone {
 public:
  UtcZone();
  ~UtcZone();
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;
  static bool InForce();

 private:
  bool had_zone_ = false;
  std::string saved_;
};

}  // namespace kestrel::test
