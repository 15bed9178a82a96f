// The operating-system services kestrel-unpack uses beyond the library:
// terminals, its work directory, standard input and the output tree. One
// implementation per system (host_os_posix.cc, host_os_windows.cc); the rest
// of the tool is portable C++.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrel::tools::host {

// An errno value; 0 means success.
using Error = int;

std::string ErrorText(Error error);

bool IsTerminal(std::FILE* stream);
// The terminal's width in columns, or 80 when it cannot be told.
int TerminalColumns(std::FILE* stream);

// Text in the encoding of the user's terminal (or console), from the user's
// locale. A character the terminal's encoding lacks becomes '?'. The
// process's own locale is left alone: the library keeps running in the "C"
// locale a host starts in.
std::string WideToTerminal(const std::wstring& text);

// An entry-name component in the ANSI code page as this system names files
// (in UTF-8 on POSIX systems; in the ANSI code page on Windows, less the
// characters its names cannot hold). A component of this length in bytes is
// the longest allowed.
std::string AnsiToFileName(const std::string& ansi);
constexpr size_t kMaxFileNameBytes = 255;

// A fresh private directory below the system's temporary directory.
Error MakeWorkDirectory(std::string* path);
// Removes an empty directory; a directory with something left is kept.
void RemoveEmptyDirectory(const std::string& path);
// Makes the directory and any missing parents.
Error MakeDirectories(const std::string& path);

// Whether the archive can be read: it opens for reading and is no directory.
Error CheckReadableFile(const std::string& path);
// Whether files can be made in the directory: a probe file is created there
// and removed.
Error CheckWritableDirectory(const std::string& path);

// Copies standard input, as bytes, into a new file at path.
Error CopyStandardInputTo(const std::string& path);

// The size of a file, or -1 when there is none.
long long FileSize(const std::string& path);
void RemoveFile(const std::string& path);

// A directory of the output tree, opened so that no symbolic link (or other
// redirection) is ever followed below the tree's root.
class Directory {
 public:
  Directory() = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  Directory(Directory&& other) noexcept;
  Directory& operator=(Directory&& other) noexcept;
  ~Directory();

  // The root as the user names it (a link there is the user's choice).
  static Error OpenRoot(const std::string& path, Directory* root);

  enum class Outcome { kDone, kNameTaken, kFailed };

  // Opens the child directory `name`, making it when absent. kNameTaken when
  // the name holds anything but a real directory (a file, a link).
  Outcome OpenOrMakeChild(const std::string& name, Directory* child, Error* error) const;

  // Makes and opens the new child directory `name`: kNameTaken when the name
  // exists in any form.
  Outcome MakeChild(const std::string& name, Directory* child, Error* error) const;

  // Moves the file at source_path into this directory as `name`, never
  // replacing what is there: kNameTaken when the name exists in any form.
  Outcome MoveFileIn(const std::string& source_path, const std::string& name, Error* error) const;

 private:
  Outcome OpenChild(const std::string& name, Directory* child, Error* error) const;

  intptr_t native_ = -1;
};

}  // namespace kestrel::tools::host
