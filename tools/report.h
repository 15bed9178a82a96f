// What kestrel-unpack prints: for each archive walked, a line when it opens,
// one line per get call and a line when it closes; at the end a summary.
// Plain text for people (names in the terminal's encoding), or one JSON
// object per line for programs (names in UTF-8). The README documents every
// JSON field.
#pragma once

#include <optional>
#include <string>

#include "tools/output_tree.h"

namespace kestrel::tools {

class Progress;

constexpr int kJsonSchema = 1;

// One archive of the walk: the one named on the command line (depth 0) or
// one found inside it.
struct ArchiveReport {
  std::string path;  // its place inside the top archive, entry names joined by '/' ("" for the top)
  int depth = 0;
  const char* family = "";
  std::string file;      // the file the library opened
  std::string temp_dir;  // where its entries are extracted
  std::optional<TreePath> output;  // with --output: where its entries go
};

// What became of an entry that is itself an archive, with --recursive.
enum class Nested { kNone, kWalk, kDepthLimit };

struct CallReport {
  const char* call = "";  // "first" or "next"
  int code = 0;
  std::string entry;  // the name the library gave
  std::string path;   // the entry's path through the enclosing archives
  int depth = 0;
  std::string temp;
  long long size = -1;  // of the temporary file; -1 when there is none
  std::optional<Placement> placement;  // with --output, for an extracted entry
  Nested nested = Nested::kNone;
};

struct Tally {
  unsigned long ok = 0;
  unsigned long not_ok = 0;  // refused or failed, or extracted but not kept
  unsigned long long bytes = 0;
  void Add(const Tally& other);
};

// "OK", "END_OF_ARCHIVE", ... or "UNKNOWN" for a code outside the table.
const char* ResultName(int code);

class Reporter {
 public:
  Reporter(bool json, Progress* progress) : json_(json), progress_(progress) {}
  void Opened(const ArchiveReport& archive);
  void Call(const CallReport& call);
  void Closed(const ArchiveReport& archive, bool closed_cleanly, const Tally& tally);
  // An entry that looked like an archive of the family but that it does not
  // open: it is kept as a file (placement, with --output).
  void NotOpened(const ArchiveReport& archive, const std::optional<Placement>& placement);
  void Summary(unsigned long archives, const Tally& total, int exit_status);

 private:
  void Print(const std::string& line);

  bool json_;
  Progress* progress_;
};

}  // namespace kestrel::tools
