// The Windows side of the tool's system services. Errors are reported as
// the runtime library's errno values, as on POSIX systems. Paths are byte
// strings in the ANSI code page, as the library's are, and go to the
// system's "A" functions, except below the output tree's root: there a
// path may grow longer than those functions take, and the wide functions
// get the held directory's path in its long form. Every directory of the
// tree is held open, without leave to rename or delete it, from the moment
// it is entered, and each step down opens the child by the held
// directory's own path with reparse points (links, junctions) not
// followed: nothing can redirect a later step.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // GetFinalPathNameByHandleW
#endif
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/host_os.h"

namespace kestrel::tools::host {
namespace {

constexpr int kDefaultColumns = 80;
constexpr DWORD kCopyChunk = 1 << 16;
constexpr int kMaxNameTries = 1000;
// A path below the output tree may be long: the held directories' paths
// come in the system's long form ("\\?\C:\...").
constexpr DWORD kLongPathCapacity = 32768;

Error ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    default: return EIO;
  }
}

Error LastError() { return ErrnoOf(GetLastError()); }

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Hands the handle over to a new owner.
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Closes now, reporting a failed close.
  Error Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle != INVALID_HANDLE_VALUE && !CloseHandle(handle) ? LastError() : 0;
  }

 private:
  HANDLE handle_;
};

HANDLE StreamHandle(std::FILE* stream) {
  const intptr_t native = _get_osfhandle(_fileno(stream));
  return native == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(native);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool IsDirectoryAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Copies everything from one handle to the other.
Error CopyAll(HANDLE from, HANDLE to) {
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), kCopyChunk, &got, nullptr)) {
      // The writing end of a pipe has closed: that is its end.
      return GetLastError() == ERROR_BROKEN_PIPE ? 0 : LastError();
    }
    if (got == 0) return 0;
    for (DWORD done = 0; done < got;) {
      DWORD written = 0;
      if (!WriteFile(to, buffer.data() + done, got - done, &written, nullptr)) return LastError();
      done += written;
    }
  }
}

// A name for a new file or directory that is unlikely to be taken.
std::string UniqueSuffix(int attempt) {
  return std::to_string(GetCurrentProcessId()) + "." + std::to_string(GetTickCount()) + "." +
         std::to_string(attempt);
}

// The ANSI string in UTF-16; empty when it is empty or cannot be converted.
std::wstring Wide(const std::string& ansi) {
  if (ansi.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
  return wide;
}

// The long form ("\\?\C:\...") of the path of a held directory, with the
// separator behind it; empty when it cannot be told.
std::wstring HeldPath(intptr_t native) {
  std::vector<wchar_t> buffer(kLongPathCapacity);
  const DWORD length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(native), buffer.data(),
                                                 kLongPathCapacity, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= kLongPathCapacity) return std::wstring();
  std::wstring path(buffer.data(), length);
  if (path.back() != L'\\') path += L'\\';  // a drive's root has it already
  return path;
}

// The long-form path of the entry called name in a held directory; empty
// when it cannot be told, so that no call ever lands on the directory itself.
std::wstring ChildPath(intptr_t native, const std::string& name) {
  SetLastError(ERROR_SUCCESS);
  const std::wstring wide_name = Wide(name);
  if (wide_name.empty()) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_NAME);
    return std::wstring();
  }
  const std::wstring parent = HeldPath(native);
  return parent.empty() ? std::wstring() : parent + wide_name;
}

// A directory held open: it can be neither renamed nor deleted meanwhile.
HANDLE OpenDirectory(const std::wstring& path, bool follow_reparse_point) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_reparse_point ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     flags, nullptr);
}

// Where a prefix of path ends a part that cannot be made: a drive ("C:"),
// or the server and share of a UNC path ("\\server\share").
size_t FirstMakeablePrefix(const std::string& path) {
  const auto separator = [&](size_t i) { return i < path.size() && (path[i] == '/' || path[i] == '\\'); };
  if (separator(0) && separator(1)) {
    size_t parts = 0;
    size_t i = 2;
    for (; i < path.size() && parts < 2; ++i) {
      if (separator(i)) ++parts;
    }
    return i;
  }
  if (path.size() >= 2 && path[1] == ':') return 3;
  return 1;
}

}  // namespace

std::string ErrorText(Error error) { return std::strerror(error); }

bool IsTerminal(std::FILE* stream) { return IsConsole(StreamHandle(stream)); }

int TerminalColumns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(StreamHandle(stream), &info)) return kDefaultColumns;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : kDefaultColumns;
}

// The console's output code page, or the ANSI code page for a program
// without a console. A character it lacks becomes '?' rather than a
// look-alike.
std::string WideToTerminal(const std::wstring& text) {
  if (text.empty()) return std::string();
  UINT code_page = GetConsoleOutputCP();
  if (code_page == 0) code_page = GetACP();
  const bool single_or_double_byte = code_page != CP_UTF8 && code_page != CP_UTF7;
  const DWORD flags = single_or_double_byte ? WC_NO_BEST_FIT_CHARS : 0;
  const char* fallback = single_or_double_byte ? "?" : nullptr;
  const int length = WideCharToMultiByte(code_page, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         fallback, nullptr);
  if (length <= 0) return std::string(text.size(), '?');
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(code_page, flags, text.data(), static_cast<int>(text.size()), out.data(), length, fallback,
                      nullptr);
  return out;
}

// Windows names files in the ANSI code page through the "A" functions. A
// name holds none of < > : " | ? * (a colon would name a stream of another
// file), and none of them is part of a character of the ANSI code pages.
std::string AnsiToFileName(const std::string& ansi) {
  std::string name = ansi;
  for (char& c : name) {
    if (std::strchr("<>:\"|?*", c) != nullptr) c = '_';
  }
  return name;
}

Error MakeWorkDirectory(std::string* path) {
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) return LastError();
  for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
    const std::string candidate = std::string(base, length) + "kestrel-unpack." + UniqueSuffix(attempt);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      *path = candidate;
      return 0;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return LastError();
  }
  return EEXIST;
}

void RemoveEmptyDirectory(const std::string& path) { RemoveDirectoryA(path.c_str()); }

Error MakeDirectories(const std::string& path) {
  for (size_t end = FirstMakeablePrefix(path); end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/' && path[end] != '\\') continue;
    const std::string prefix = path.substr(0, end);
    if (CreateDirectoryA(prefix.c_str(), nullptr)) continue;
    const DWORD error = GetLastError();
    // What stands there already is looked at by the checks that follow.
    if (error == ERROR_ALREADY_EXISTS || IsDirectoryAttributes(GetFileAttributesA(prefix.c_str()))) continue;
    return ErrnoOf(error);
  }
  return 0;
}

Error CheckReadableFile(const std::string& path) {
  Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return LastError();
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file.get(), &information)) return LastError();
  return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR : 0;
}

Error CheckWritableDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
    const std::string probe = path + "\\.kestrel-unpack-probe." + UniqueSuffix(attempt);
    Handle file(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.valid()) return 0;
    if (GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  return EEXIST;
}

// The raw handle is read: the runtime's text mode never sees the bytes.
Error CopyStandardInputTo(const std::string& path) {
  Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  Error error = CopyAll(GetStdHandle(STD_INPUT_HANDLE), file.get());
  if (const Error closed = file.Close(); error == 0) error = closed;
  return error;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

Directory::Directory(Directory&& other) noexcept : native_(other.native_) { other.native_ = -1; }

Directory& Directory::operator=(Directory&& other) noexcept {
  if (this != &other) {
    if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = other.native_;
    other.native_ = -1;
  }
  return *this;
}

Directory::~Directory() {
  if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

Error Directory::OpenRoot(const std::string& path, Directory* root) {
  Handle directory(OpenDirectory(Wide(path), true));
  if (!directory.valid()) return LastError();
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(directory.get(), &information)) return LastError();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  *root = Directory();
  root->native_ = reinterpret_cast<intptr_t>(directory.Release());
  return 0;
}

Directory::Outcome Directory::OpenChild(const std::string& name, Directory* child, Error* error) const {
  const std::wstring path = ChildPath(native_, name);
  if (path.empty()) {
    *error = LastError();
    return Outcome::kFailed;
  }
  Handle directory(OpenDirectory(path, false));
  if (!directory.valid()) {
    *error = LastError();
    return Outcome::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(directory.get(), &information)) {
    *error = LastError();
    return Outcome::kFailed;
  }
  // A file, or a link or junction to anything, stands at the name.
  const DWORD attributes = information.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *error = ENOTDIR;
    return Outcome::kNameTaken;
  }
  *child = Directory();
  child->native_ = reinterpret_cast<intptr_t>(directory.Release());
  return Outcome::kDone;
}

Directory::Outcome Directory::OpenOrMakeChild(const std::string& name, Directory* child, Error* error) const {
  const Outcome outcome = OpenChild(name, child, error);
  if (outcome != Outcome::kFailed || *error != ENOENT) return outcome;
  const std::wstring path = ChildPath(native_, name);
  if (path.empty() || (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)) {
    *error = LastError();
    return Outcome::kFailed;
  }
  return OpenChild(name, child, error);
}

Directory::Outcome Directory::MakeChild(const std::string& name, Directory* child, Error* error) const {
  const std::wstring path = ChildPath(native_, name);
  if (path.empty() || !CreateDirectoryW(path.c_str(), nullptr)) {
    *error = LastError();
    return *error == EEXIST ? Outcome::kNameTaken : Outcome::kFailed;
  }
  return OpenChild(name, child, error);
}

// Without MOVEFILE_REPLACE_EXISTING the move fails on any name already
// taken, a link included; to another volume it copies.
Directory::Outcome Directory::MoveFileIn(const std::string& source_path, const std::string& name, Error* error) const {
  const std::wstring path = ChildPath(native_, name);
  if (path.empty() || !MoveFileExW(Wide(source_path).c_str(), path.c_str(), MOVEFILE_COPY_ALLOWED)) {
    *error = LastError();
    return *error == EEXIST ? Outcome::kNameTaken : Outcome::kFailed;
  }
  return Outcome::kDone;
}

}  // namespace kestrel::tools::host
