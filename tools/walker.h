// Walking archives through the library as a scanner does (open, first, next
// until the end, close), reporting every call and deciding what becomes of
// each extracted entry. With recursion, an entry that is itself an archive
// of a family the library reads is walked in turn once the archive holding
// it is closed, so that only one handle is ever open (the ARJ family keeps
// the open archive's state process-wide).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/family_calls.h"
#include "tools/options.h"
#include "tools/output_tree.h"
#include "tools/report.h"

namespace kestrel::tools {

class Progress;

struct WalkSettings {
  unsigned limit = kNoSizeLimit;
  Mode mode = Mode::kList;
  int max_depth = 0;  // archives found this deep inside are still walked
  std::string temp_dir;
};

class Walker {
 public:
  // tree is the output directory with Mode::kOutput, else nullptr.
  Walker(const WalkSettings& settings, Reporter& reporter, Progress& progress, OutputTree* tree)
      : settings_(settings), reporter_(reporter), progress_(progress), tree_(tree) {}

  // Walks the archive named on the command line and whatever is found in
  // it. False, with nothing walked, when the family does not open it.
  bool WalkTop(const FamilyCalls& family, const std::string& file);

  unsigned long archives() const { return archives_; }
  const Tally& total() const { return total_; }
  bool all_closed() const { return all_closed_; }

 private:
  // Where one archive's extracted entries go, with --output.
  struct Destination {
    std::optional<TreePath> within;  // nullopt when its directory could not be made
    host::Error error = 0;
  };

  // An archive to walk: the top one, or an entry found inside another.
  struct Pending {
    const FamilyCalls* family = nullptr;
    std::string file;
    std::string path;  // through the enclosing archives ("" for the top)
    int depth = 0;
    // With --output, where the archive itself would be kept (its enclosing
    // archive's destination), and the names it would be kept under.
    Destination outer;
    std::string entry;
    std::string temp;
  };

  // The archive path is held by the library until the close, in a buffer
  // with room to spare.
  struct OpenArchive {
    std::vector<char> path;
    KESTREL_HANDLE handle = nullptr;
  };

  OpenArchive Open(const Pending& archive) const;
  void Walk(const Pending& archive, OpenArchive& opened, const Destination& destination);
  void WalkFound(const Pending& found);
  // One get call, reported; the extracted entry is disposed of or queued.
  int Call(KESTREL_HANDLE handle, bool first, const Pending& archive, const Destination& destination, Tally* tally,
           std::vector<Pending>* found);
  Nested ClassifyNested(const std::string& temp_path, int depth, const FamilyCalls** family) const;
  // Moves an extracted file into the output tree, or removes or keeps it.
  std::optional<Placement> Dispose(const std::string& temp_path, const Destination& destination,
                                   const std::string& entry, const std::string& temp);

  WalkSettings settings_;
  Reporter& reporter_;
  Progress& progress_;
  OutputTree* tree_;
  unsigned long archives_ = 0;
  unsigned long entries_ = 0;
  Tally total_;
  bool all_closed_ = true;
};

}  // namespace kestrel::tools
