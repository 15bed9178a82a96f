// The directory that -o names: every entry is kept there under its own name,
// made safe. Nothing is written outside it and no link inside it is
// followed; a name already taken gets a numbered variant ("name~1.txt").
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/host_os.h"

namespace kestrel::tools {

// A place in the tree: file names from the root, '/'-joined for reports.
using TreePath = std::vector<std::string>;
std::string JoinTreePath(const TreePath& path);

struct Placement {
  bool ok = false;
  TreePath path;
  bool renamed = false;  // the place differs from the entry's name
  host::Error error = 0;
};

class OutputTree {
 public:
  static host::Error Open(const std::string& root_path, std::unique_ptr<OutputTree>* tree);

  // Moves the temporary file to the entry's name below the directory at
  // `within` (the root, or where an enclosing archive's entries go). An
  // entry whose name leaves nothing usable is kept under fallback_name.
  Placement PlaceFile(const std::string& temp_path, const TreePath& within, const std::string& entry_name,
                      const std::string& fallback_name);

  // Makes a new directory, at the entry's name below `within`, that takes
  // the entries of an archive found inside another.
  Placement MakeDirectory(const TreePath& within, const std::string& entry_name, const std::string& fallback_name);

 private:
  explicit OutputTree(host::Directory root) : root_(std::move(root)) {}

  // The final component's place, tried under its own name and then under
  // numbered variants until `take` stops answering kNameTaken.
  template <typename Take>
  Placement Place(const TreePath& within, const std::string& entry_name, const std::string& fallback_name,
                  Take take);

  host::Directory root_;
  // The variant to try first for a name that had to take one before, by a
  // hash of its place.
  std::unordered_map<size_t, unsigned> next_variant_;
};

}  // namespace kestrel::tools
