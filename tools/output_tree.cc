#include "tools/output_tree.h"

#include <cerrno>

#include "tools/safe_name.h"

namespace kestrel::tools {
namespace {

using host::Directory;
using Outcome = host::Directory::Outcome;

// After this many taken variants of one name the entry is refused.
constexpr unsigned kMaxVariants = 10000;
// An extension longer than this is taken as part of the name.
constexpr size_t kMaxKeptExtension = 16;

// A file name for the component: variant 0 is the component itself, variant
// n gets "~n" before its extension. Names too long for the system are
// shortened before the extension, and *shortened is set.
std::string NameVariant(const std::string& component, unsigned variant, bool* shortened) {
  const size_t dot = component.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0 && component.size() - dot <= kMaxKeptExtension;
  std::string stem = has_extension ? component.substr(0, dot) : component;
  const std::string extension = has_extension ? component.substr(dot) : "";
  const std::string suffix = variant == 0 ? "" : "~" + std::to_string(variant);
  for (;;) {
    std::string name = host::AnsiToFileName(stem + suffix + extension);
    if (name.size() <= host::kMaxFileNameBytes || stem.size() <= 1) return name;
    stem.pop_back();
    *shortened = true;
  }
}

}  // namespace

std::string JoinTreePath(const TreePath& path) {
  std::string joined;
  for (const std::string& name : path) joined += (joined.empty() ? "" : "/") + name;
  return joined;
}

host::Error OutputTree::Open(const std::string& root_path, std::unique_ptr<OutputTree>* tree) {
  Directory root;
  if (const host::Error error = Directory::OpenRoot(root_path, &root)) return error;
  tree->reset(new OutputTree(std::move(root)));
  return 0;
}

template <typename Take>
Placement OutputTree::Place(const TreePath& within, const std::string& entry_name, const std::string& fallback_name,
                            Take take) {
  Placement placement;
  placement.path = within;
  SafeName safe = MakeSafeName(entry_name);
  if (safe.components.empty()) {
    safe = MakeSafeName(fallback_name);
    safe.changed = true;
  }
  placement.renamed = safe.changed;

  // Every step down holds its directory open, so nothing can redirect the
  // path between the steps.
  std::vector<Directory> opened;
  const auto current = [&]() -> const Directory& { return opened.empty() ? root_ : opened.back(); };
  for (const std::string& name : within) {
    Directory child;
    const Outcome outcome = current().OpenOrMakeChild(name, &child, &placement.error);
    if (outcome != Outcome::kDone) {
      if (outcome == Outcome::kNameTaken) placement.error = EEXIST;
      return placement;
    }
    opened.push_back(std::move(child));
  }

  for (size_t i = 0; i < safe.components.size(); ++i) {
    const bool last = i + 1 == safe.components.size();
    for (unsigned variant = 0;; ++variant) {
      if (variant == kMaxVariants) {
        placement.error = EEXIST;
        return placement;
      }
      bool shortened = false;
      const std::string name = NameVariant(safe.components[i], variant, &shortened);
      Outcome outcome;
      Directory child;
      if (last) {
        outcome = take(current(), name, &placement.error);
      } else {
        outcome = current().OpenOrMakeChild(name, &child, &placement.error);
      }
      if (outcome == Outcome::kFailed) return placement;
      if (outcome == Outcome::kNameTaken) continue;
      placement.renamed = placement.renamed || shortened || variant > 0;
      placement.path.push_back(name);
      if (!last) opened.push_back(std::move(child));
      break;
    }
  }
  placement.ok = true;
  placement.error = 0;
  return placement;
}

Placement OutputTree::PlaceFile(const std::string& temp_path, const TreePath& within, const std::string& entry_name,
                                const std::string& fallback_name) {
  return Place(within, entry_name, fallback_name, [&](const Directory& parent, const std::string& name, host::Error* error) {
    return parent.MoveFileIn(temp_path, name, error);
  });
}

Placement OutputTree::MakeDirectory(const TreePath& within, const std::string& entry_name,
                                    const std::string& fallback_name) {
  // A directory of its own: the entries of two archives never mix.
  return Place(within, entry_name, fallback_name, [](const Directory& parent, const std::string& name, host::Error* error) {
    Directory child;
    return parent.MakeChild(name, &child, error);
  });
}

}  // namespace kestrel::tools
