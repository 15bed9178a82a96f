#include "tools/output_tree.h"

#include <cerrno>
#include <functional>

#include "tools/safe_name.h"

namespace kestrel::tools {
namespace {

using host::Directory;
using Outcome = host::Directory::Outcome;

// After this many taken variants of one name in a row the entry is refused.
constexpr unsigned kMaxVariants = 10000;
// An extension longer than this is taken as part of the name.
constexpr size_t kMaxKeptExtension = 16;

// A file name for the component: variant 0 is the component itself, variant
// n gets "~n" before its extension. A name too long for the system is
// shortened before the extension, and *shortened is set. The ANSI code pages
// are single-byte, so each character converts on its own.
std::string NameVariant(const std::string& component, unsigned variant, bool* shortened) {
  const size_t dot = component.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0 && component.size() - dot <= kMaxKeptExtension;
  std::string stem = has_extension ? component.substr(0, dot) : component;
  const std::string tail = (variant == 0 ? "" : "~" + std::to_string(variant)) + (has_extension ? component.substr(dot) : "");
  size_t room = host::kMaxFileNameBytes - host::AnsiToFileName(tail).size();
  size_t kept = 0;
  for (; kept < stem.size(); ++kept) {
    const size_t bytes = host::AnsiToFileName(stem.substr(kept, 1)).size();
    if (bytes > room) break;
    room -= bytes;
  }
  if (kept < stem.size()) {
    stem.resize(kept);
    *shortened = true;
  }
  return host::AnsiToFileName(stem + tail);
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

  // Each step down opens the next directory from the one held open, so
  // nothing can redirect the path between the steps.
  Directory held;
  const Directory* current = &root_;
  const auto step_down = [&](Directory& child) {
    held = std::move(child);
    current = &held;
  };
  for (const std::string& name : within) {
    Directory child;
    const Outcome outcome = current->OpenOrMakeChild(name, &child, &placement.error);
    if (outcome != Outcome::kDone) {
      if (outcome == Outcome::kNameTaken) placement.error = EEXIST;
      return placement;
    }
    step_down(child);
  }

  for (size_t i = 0; i < safe.components.size(); ++i) {
    const bool last = i + 1 == safe.components.size();
    // An archive that repeats a name many times costs one try per entry,
    // not one per earlier copy. Only a hash of the place is kept: another
    // name of the same hash merely starts its tries further on.
    const size_t repeat_key = std::hash<std::string>()(JoinTreePath(placement.path) + '/' + safe.components[i]);
    const auto remembered = last ? next_variant_.find(repeat_key) : next_variant_.end();
    const unsigned first_variant = remembered == next_variant_.end() ? 0 : remembered->second;
    for (unsigned variant = first_variant;; ++variant) {
      if (variant == first_variant + kMaxVariants) {
        placement.error = EEXIST;
        return placement;
      }
      bool shortened = false;
      const std::string name = NameVariant(safe.components[i], variant, &shortened);
      Outcome outcome;
      Directory child;
      if (last) {
        outcome = take(*current, name, &placement.error);
      } else {
        outcome = current->OpenOrMakeChild(name, &child, &placement.error);
      }
      if (outcome == Outcome::kFailed) return placement;
      if (outcome == Outcome::kNameTaken) continue;
      placement.renamed = placement.renamed || shortened || variant > 0;
      if (last && variant > 0) next_variant_[repeat_key] = variant + 1;
      placement.path.push_back(name);
      if (!last) step_down(child);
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
