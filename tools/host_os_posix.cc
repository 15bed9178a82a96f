/*
 * Implements the host services on POSIX systems with raw file descriptors. Descriptor closes its
 * descriptor when it leaves scope, and WriteAll and CopyAll loop over short writes and EINTR, so a
 * copy either finishes or reports an errno. Directory holds an open descriptor for one node of the
 * output tree. Each child is opened with openat relative to its parent and without following
 * links, so once the root is open, a link placed at a name below it comes back as kNameTaken.
 * Files enter the tree through MoveFileIn, which hard-links or, across file systems, copies with
 * O_EXCL, so an existing name is never replaced.
 */
#include <fcntl.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "tools/host_os.h"
#include "tools/name_text.h"

namespace kestrel::tools::host {
namespace {

constexpr mode_t kNewDirectoryMode = 0777;  // narrowed by the umask
constexpr mode_t kNewFileMode = 0666;
constexpr size_t kCopyChunk = 1 << 16;
// Appended to a directory path; mkstemp rewrites the trailing X's in place, so the string it gets
// must be writable.
constexpr char kProbeName[] = "/.kestrel-unpack-probe.XXXXXX";

class Descriptor {
 public:
  // Takes ownership of fd; a negative value from a failed open is held but never closed.
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting a failed close (a write that never reached disk).
  Error Close() {
    const int fd = fd_;
    fd_ = -1;
    // fd_ is cleared first, so the destructor never closes the descriptor a second time, even when
    // this close fails.
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

 private:
  int fd_;
};

Error WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, data, count);
    // An interrupted write is retried; any other failure ends the write with its errno.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // A partial write advances the pointer, and the loop continues until count reaches zero.
    data += written;
    count -= static_cast<size_t>(written);
  }
  return 0;
}

// Copies everything from one descriptor to the other.
Error CopyAll(int from, int to) {
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    // A read of zero bytes is end of input and the only way out of the loop without an error.
    if (got == 0) return 0;
    if (const Error error = WriteAll(to, buffer.data(), static_cast<size_t>(got))) return error;
  }
}

// The user's character type, for conversions only: uselocale switches this
// thread for the length of one conversion.
locale_t TerminalLocale() {
  static const locale_t locale = [] {
    // The empty name takes LC_CTYPE from the environment; when that locale cannot be made, the C
    // locale is used.
    locale_t chosen = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    return chosen != static_cast<locale_t>(0) ? chosen : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

bool IsLinkUnsupported(Error error) {
  // These errors make MoveFileIn fall back to copying; EEXIST is handled before this check is
  // reached.
  return error == EXDEV || error == EPERM || error == EMLINK || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

std::string ErrorText(Error error) { return std::strerror(error); }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  // A stream that is no terminal, or a terminal that reports zero columns, gives 80.
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::string WideToTerminal(const std::wstring& text) {
  // Only this thread's locale changes, and the previous one is restored before returning.
  const locale_t previous = ::uselocale(TerminalLocale());
  std::string out;
  char encoded[MB_LEN_MAX];
  std::mbstate_t state{};
  for (const wchar_t c : text) {
    // The shift state carries across characters; the result is -1 for a character the locale
    // cannot encode.
    const size_t length = std::wcrtomb(encoded, c, &state);
    if (length == static_cast<size_t>(-1)) {
      out += '?';
      // The state is unspecified after a failed conversion, so it is reset before the next
      // character.
      state = std::mbstate_t{};
    } else {
      out.append(encoded, length);
    }
  }
  ::uselocale(previous);
  return out;
}

std::string AnsiToFileName(const std::string& ansi) { return AnsiToUtf8(ansi); }

Error MakeWorkDirectory(std::string* path) {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/kestrel-unpack.XXXXXX";
  // mkdtemp rewrites its template in place, so it gets a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return errno;
  *path = buffer.data();
  return 0;
}

void RemoveEmptyDirectory(const std::string& path) { ::rmdir(path.c_str()); }

Error MakeDirectories(const std::string& path) {
  // The search starts at 1 so that a leading slash yields no empty prefix: for /x/y the prefixes
  // are /x and then /x/y.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    // EEXIST counts as success whatever stands at the name.
    if (::mkdir(prefix.c_str(), kNewDirectoryMode) != 0 && errno != EEXIST) return errno;
    // The last pass, with end at npos, has made the full path.
    if (end == std::string::npos) return 0;
  }
}

Error CheckReadableFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errno;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno;
  // A directory opens read-only on POSIX, so it is turned away here as EISDIR.
  return S_ISDIR(info.st_mode) ? EISDIR : 0;
}

Error CheckWritableDirectory(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  std::string probe = path + kProbeName;
  Descriptor file(::mkstemp(probe.data()));
  // The probe is unlinked at once, and its descriptor closes when file leaves scope.
  if (file.get() < 0) return errno;
  ::unlink(probe.c_str());
  return 0;
}

Error CopyStandardInputTo(const std::string& path) {
  // O_EXCL and O_NOFOLLOW refuse an existing file or a link at path; mode 0600 keeps the copy to
  // its owner.
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) return errno;
  Error error = CopyAll(STDIN_FILENO, file.get());
  // A copy error takes precedence; otherwise the result of the close is returned.
  if (const Error closed = file.Close(); error == 0) error = closed;
  return error;
}

long long FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

// The moved-from object holds -1, so its destructor closes nothing.
Directory::Directory(Directory&& other) noexcept : native_(other.native_) { other.native_ = -1; }

Directory& Directory::operator=(Directory&& other) noexcept {
  if (this != &other) {
    if (native_ >= 0) ::close(static_cast<int>(native_));
    native_ = other.native_;
    other.native_ = -1;
  }
  return *this;
}

Directory::~Directory() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
}

Error Directory::OpenRoot(const std::string& path, Directory* root) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  *root = Directory();
  root->native_ = fd;
  return 0;
}

Directory::Outcome Directory::OpenChild(const std::string& name, Directory* child, Error* error) const {
  // O_DIRECTORY makes a file fail with ENOTDIR, and O_NOFOLLOW makes a link fail rather than be
  // followed.
  const int fd = ::openat(static_cast<int>(native_), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    // A file, or a link to anything, stands at the name.
    return errno == ENOTDIR || errno == ELOOP ? Outcome::kNameTaken : Outcome::kFailed;
  }
  *child = Directory();
  child->native_ = fd;
  return Outcome::kDone;
}

Directory::Outcome Directory::OpenOrMakeChild(const std::string& name, Directory* child, Error* error) const {
  const Outcome outcome = OpenChild(name, child, error);
  // Success, kNameTaken and every failure other than a missing name are passed straight back.
  if (outcome != Outcome::kFailed || *error != ENOENT) return outcome;
  // EEXIST is accepted because the name may appear between the two calls; the second OpenChild
  // then checks that it is a real directory.
  if (::mkdirat(static_cast<int>(native_), name.c_str(), kNewDirectoryMode) != 0 && errno != EEXIST) {
    *error = errno;
    return Outcome::kFailed;
  }
  return OpenChild(name, child, error);
}

Directory::Outcome Directory::MakeChild(const std::string& name, Directory* child, Error* error) const {
  if (::mkdirat(static_cast<int>(native_), name.c_str(), kNewDirectoryMode) != 0) {
    *error = errno;
    // Unlike OpenOrMakeChild, an existing entry of any kind, a directory included, is kNameTaken.
    return errno == EEXIST ? Outcome::kNameTaken : Outcome::kFailed;
  }
  return OpenChild(name, child, error);
}

Directory::Outcome Directory::MoveFileIn(const std::string& source_path, const std::string& name, Error* error) const {
  const int self = static_cast<int>(native_);
  // A hard link never replaces an existing name and never follows a link
  // planted there.
  if (::linkat(AT_FDCWD, source_path.c_str(), self, name.c_str(), 0) == 0) {
    ::unlink(source_path.c_str());
    return Outcome::kDone;
  }
  *error = errno;
  if (*error == EEXIST) return Outcome::kNameTaken;
  // Only the errors listed in IsLinkUnsupported lead to copying; any other link failure is final.
  if (!IsLinkUnsupported(*error)) return Outcome::kFailed;

  // Another file system: copy into a name that nothing held before.
  Descriptor source(::open(source_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) {
    *error = errno;
    return Outcome::kFailed;
  }
  Descriptor target(::openat(self, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
  if (target.get() < 0) {
    *error = errno;
    return *error == EEXIST ? Outcome::kNameTaken : Outcome::kFailed;
  }
  *error = CopyAll(source.get(), target.get());
  if (const Error closed = target.Close(); *error == 0) *error = closed;
  if (*error != 0) {
    ::unlinkat(self, name.c_str(), 0);
    return Outcome::kFailed;
  }
  ::unlink(source_path.c_str());
  return Outcome::kDone;
}

}  // namespace kestrel::tools::host
